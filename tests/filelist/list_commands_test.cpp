#include "filelist/list_commands.h"

#include <gtest/gtest.h>

#include <QTest>

#include "host/error_report.h"
#include "tests/filelist/busy.h"
#include "tests/support/recorders.h"

namespace weftline {
namespace {

using testing::Busy;
using Reports = testing::TestReports;

class ListCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(456, 169);
    view_.rows().AppendRows({"/a", "/b", "/c"});
    QObject::connect(&view_, &FileListView::deleteKeyPressed,
                     [this] { RemoveSelectedRow(view_, window_); });
    QObject::connect(&view_, &FileListView::listDoubleClicked,
                     [this] { RemoveSelectedRow(view_, window_); });
    view_.show();
  }

  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 1; i <= view_.rows().RowCount(); ++i) rows.push_back(view_.rows().RowText(i));
    return rows;
  }

  QPoint CentreOfRow(int row) { return view_.visualRect(view_.rows().index(row - 1)).center(); }

  FileListView view_;
  Busy window_;
  Reports reports_;
};

TEST_F(ListCommandsTest, DeleteWithAnyModifiersRemovesOnlyTheSelectedRow) {
  const Qt::KeyboardModifiers cases[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                         Qt::AltModifier, Qt::ShiftModifier | Qt::ControlModifier};
  for (auto modifiers : cases) {
    view_.rows().Clear();
    view_.rows().AppendRows({"/a", "/b", "/c"});
    view_.SelectRow(2);
    QTest::keyClick(&view_, Qt::Key_Delete, modifiers);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/a", "/c"})) << modifiers.toInt();
    EXPECT_EQ(view_.SelectedRow(), 0);  // no other row gets selected
  }
}

TEST_F(ListCommandsTest, OtherKeysAreTheListsOwn) {
  view_.SelectRow(1);
  QTest::keyClick(&view_, Qt::Key_Backspace);
  QTest::keyClick(&view_, Qt::Key_Down);
  EXPECT_EQ(view_.rows().RowCount(), 3);
  EXPECT_EQ(view_.SelectedRow(), 2);
}

TEST_F(ListCommandsTest, DoubleClickRemovesTheRowClicked) {
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, CentreOfRow(3));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"/a", "/b"}));
}

TEST_F(ListCommandsTest, NothingHappensWhenBusyEmptyOrNothingSelected) {
  view_.SelectRow(1);
  window_.busy = true;
  QTest::keyClick(&view_, Qt::Key_Delete);
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, CentreOfRow(1));
  ClearList(view_, window_, reports_);
  EXPECT_EQ(view_.rows().RowCount(), 3);

  window_.busy = false;
  view_.clearSelection();
  QTest::keyClick(&view_, Qt::Key_Delete);
  EXPECT_EQ(view_.rows().RowCount(), 3);

  view_.rows().Clear();
  QTest::keyClick(&view_, Qt::Key_Delete);
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  ClearList(view_, window_, reports_);
  EXPECT_EQ(view_.rows().RowCount(), 0);
  EXPECT_TRUE(reports_.reports.empty());
}

TEST_F(ListCommandsTest, ClearListRemovesEveryRowAtOnce) {
  ClearList(view_, window_, reports_);
  EXPECT_EQ(view_.rows().RowCount(), 0);
  EXPECT_TRUE(reports_.reports.empty());
}

}  // namespace
}  // namespace weftline
