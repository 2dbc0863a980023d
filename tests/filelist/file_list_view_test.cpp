#include "filelist/file_list_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

#include "common/failure.h"

namespace weftline {
namespace {

TEST(FileListViewTest, SelectsHitTestsAndScrollsByRowNumber) {
  FileListView view;
  view.resize(456, 169);
  std::vector<std::string> rows;
  for (int i = 1; i <= 1000; ++i) rows.push_back("/r" + std::to_string(i));
  view.rows().AppendRows(rows);
  view.show();
  EXPECT_EQ(view.SelectedRow(), 0);
  view.SelectRow(3);
  EXPECT_EQ(view.SelectedRow(), 3);
  view.SelectRow(2);
  EXPECT_EQ(view.SelectedRow(), 2);

  const QRect second = view.visualRect(view.rows().index(1));
  EXPECT_EQ(view.HitTest(second.center()), 2);

  EXPECT_EQ(view.verticalScrollBar()->value(), 0);
  view.EnsureVisible(800);
  EXPECT_GT(view.verticalScrollBar()->value(), 0);
  EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(view.rows().index(799))));
  EXPECT_EQ(view.SelectedRow(), 2);  // scrolling selects nothing

  EXPECT_THROW(view.SelectRow(1001), Failure);
  EXPECT_THROW(view.EnsureVisible(0), Failure);
}

TEST(FileListViewTest, AWideColumnScrollsSideways) {
  FileListView view;
  view.resize(456, 169);
  view.rows().AppendRow("/a");
  view.show();
  view.header()->resizeSection(0, 433);
  QApplication::processEvents();
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(view.HitTest(QPoint(5, 140)), 0);  // below the last row
  view.header()->resizeSection(0, 1200);
  QApplication::processEvents();
  EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace weftline
