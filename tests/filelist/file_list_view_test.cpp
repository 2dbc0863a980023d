#include "filelist/file_list_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <functional>

#include "common/failure.h"
#include "shell/window_pointer.h"
#include "tests/support/temp_dir.h"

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

// Shows `view` at the window's list size with one row and the column at its start width.
void ShowAtStartWidth(FileListView& view) {
  view.resize(456, 169);
  view.rows().AppendRow("/a");
  view.show();
  view.header()->resizeSection(0, 433);
  QApplication::processEvents();
}

TEST(FileListViewTest, AWideColumnScrollsSideways) {
  FileListView view;
  ShowAtStartWidth(view);
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(view.HitTest(QPoint(5, 140)), 0);  // below the last row
  view.header()->resizeSection(0, 1200);
  QApplication::processEvents();
  EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

TEST(FileListViewTest, TheUserWidensTheColumnPastTheEdgeByItsDivider) {
  FileListView view;
  ShowAtStartWidth(view);
  QWidget* header = view.header()->viewport();
  const int start = view.header()->sectionSize(0);
  const QPoint divider(view.header()->sectionViewportPosition(0) + start - 1, header->height() / 2);
  QTest::mousePress(header, Qt::LeftButton, {}, divider);
  QTest::mouseMove(header, divider + QPoint(200, 0));
  QTest::mouseMove(header, divider + QPoint(400, 0));
  QTest::mouseRelease(header, Qt::LeftButton, {}, divider + QPoint(400, 0));
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_GE(view.header()->sectionSize(0), start + 390);
  EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
}

// The column keeps the width chosen for the list's reference width and widens or narrows by as
// much as the list does, but never gets narrower than the list's visible width; a drag of the
// divider chooses a new width at any list width.
TEST(FileListViewTest, TheColumnFollowsTheListAndKeepsTheChosenWidth) {
  FileListView view;
  view.rows().AppendRow("/a");
  view.resize(456, 169);
  view.show();
  view.SetReferenceWidth(456);
  view.SetColumnWidth(433);
  QSignalSpy chosen(&view, &FileListView::columnWidthChosen);
  const auto visible = [&view] { return view.viewport()->width(); };
  const struct {
    int list_width;
    int column;  // 0: as wide as the list's visible width
  } widths[] = {{456, 0}, {856, 0}, {300, 0}, {1456, 0}, {456, 0}};
  for (const auto& w : widths) {
    view.resize(w.list_width, 169);
    QApplication::processEvents();
    EXPECT_EQ(view.header()->sectionSize(0), w.column == 0 ? visible() : w.column) << w.list_width;
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0) << w.list_width;
  }
  EXPECT_EQ(chosen.count(), 0);  // the list's own fitting is no choice

  // Dragged 400 pixels wider than the list at 856: as much wider at any list width.
  view.resize(856, 169);
  view.header()->resizeSection(0, 1000);  // as a drag of the divider does
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 600);
  EXPECT_EQ(view.ColumnWidth(), 600);
  for (const auto& w : {std::pair{456, 600}, std::pair{300, 444}, std::pair{1456, 1600}}) {
    view.resize(w.first, 169);
    QApplication::processEvents();
    EXPECT_EQ(view.header()->sectionSize(0), w.second) << w.first;
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0) << w.first;
  }

  // Dragged narrower than the list, the column still fills it.
  view.resize(456, 169);
  view.header()->resizeSection(0, 100);
  QApplication::processEvents();
  EXPECT_EQ(view.header()->sectionSize(0), visible());
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

// A list narrower than at start (a 420 pixel window) shortens a long path in the middle within
// what it shows, so the file name stays in view, also once a vertical scroll bar takes room.
TEST(FileListViewTest, InANarrowListTheColumnEndsAtTheListsVisibleEdge) {
  FileListView view;
  view.resize(300, 169);
  view.SetReferenceWidth(456);
  view.SetColumnWidth(433);
  view.rows().AppendRow("/" + std::string(80, 'd') + "/name.txt");
  view.show();
  QApplication::processEvents();
  EXPECT_EQ(view.header()->sectionSize(0), view.viewport()->width());
  const int without_bar = view.viewport()->width();
  std::vector<std::string> rows(50, "/more.txt");
  view.rows().AppendRows(rows);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.verticalScrollBar()->isVisible(); }));
  QApplication::processEvents();
  ASSERT_LT(view.viewport()->width(), without_bar);
  EXPECT_EQ(view.header()->sectionSize(0), view.viewport()->width());
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
  const QRect first = view.visualRect(view.rows().index(0));
  EXPECT_LE(first.right(), view.viewport()->rect().right());
}

// A path too long for its row is shortened in the middle and shows whole as its tooltip, and so
// does one that the list's edge cuts (a column dragged wider, or scrolled sideways); over a row
// shown whole, the list's own hint shows.
TEST(FileListViewTest, ARowNotShownWholeShowsItsWholePathAsItsTooltip) {
  QWidget window;
  auto* view = new FileListView(&window);
  view->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  view->setToolTip(QStringLiteral("the list's hint"));
  view->setGeometry(0, 0, 300, 169);
  const std::string long_path = "/" + std::string(60, 'd') + "/the-file-name.txt";
  view->rows().AppendRows({"/short.txt", long_path});
  window.show();
  view->SetColumnWidth(280);
  EXPECT_EQ(view->textElideMode(), Qt::ElideMiddle);
  const auto tooltip_over_row = [view](int row) {
    QToolTip::hideText();
    QRect shown = view->visualRect(view->rows().index(row - 1));
    shown = shown.intersected(view->viewport()->rect());
    const QPoint at = shown.center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::text();
  };
  const QString path = QString::fromStdString(long_path);
  EXPECT_EQ(tooltip_over_row(2), path);
  EXPECT_EQ(tooltip_over_row(1), "the list's hint");
  // Dragged wide enough for the whole path, the column runs past the list's edge, which cuts it.
  view->header()->resizeSection(0, 2000);
  QApplication::processEvents();
  EXPECT_EQ(tooltip_over_row(2), path);
  EXPECT_EQ(tooltip_over_row(1), "the list's hint");
  // Scrolled to its end, the path's start is out of view, and so is the short row's.
  view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
  EXPECT_EQ(tooltip_over_row(2), path);
  EXPECT_EQ(tooltip_over_row(1), "/short.txt");
  // A list wide enough for the whole column shows the hint over every row.
  view->horizontalScrollBar()->setValue(0);
  view->SetColumnWidth(100);
  view->setGeometry(0, 0, 1200, 169);
  EXPECT_EQ(tooltip_over_row(2), "the list's hint");
  QToolTip::hideText();
}

// Reached by Tab or Shift+Tab, the list selects its current row, or the first one, so Delete
// acts at once.
TEST(FileListViewTest, TabIntoTheListSelectsItsCurrentRowOrTheFirst) {
  QWidget window;
  auto* before = new QLineEdit(&window);
  auto* view = new FileListView(&window);
  auto* after = new QLineEdit(&window);
  view->setGeometry(0, 30, 300, 169);
  after->move(0, 210);
  view->rows().AppendRows({"/a", "/b", "/c"});
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(view->hasFocus());
  EXPECT_EQ(view->SelectedRow(), 1);

  // The current row without a selection (as after a Clear and refill of the selection).
  view->selectionModel()->setCurrentIndex(view->rows().index(2), QItemSelectionModel::Clear);
  after->setFocus();
  QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_TRUE(view->hasFocus());
  EXPECT_EQ(view->SelectedRow(), 3);

  // Without a current row, focus given by a command marks the first row, which is selected.
  view->selectionModel()->clear();
  EXPECT_EQ(view->SelectedRow(), 0);
  after->setFocus();
  view->setFocus();
  EXPECT_EQ(view->SelectedRow(), 1);
}

// The row with the focus outline is the selected row, however it became current, so Delete and
// the move commands act on the row the user sees marked.
TEST(FileListViewTest, TheCurrentRowIsAlwaysTheSelectedRow) {
  QWidget window;
  auto* view = new FileListView(&window);
  view->setGeometry(0, 0, 300, 169);
  view->rows().AppendRows({"/a", "/b", "/c", "/d"});
  // As at start: the window opens with the list holding the focus, which makes row 1 current.
  view->setFocus();
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(view->hasFocus());
  EXPECT_EQ(view->currentIndex().row(), 0);
  EXPECT_EQ(view->SelectedRow(), 1);
  QSignalSpy deletes(view, &FileListView::deleteKeyPressed);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(deletes.count(), 1);

  const struct {
    const char* how;
    std::function<void()> make_current;
    int row;
  } cases[] = {
      {"made current without selecting",
       [&] { view->selectionModel()->setCurrentIndex(view->rows().index(2), {}); }, 3},
      {"selection cleared",
       [&] {
         view->clearSelection();
         QTest::qWaitFor([&] { return view->SelectedRow() != 0; });
       },
       3},
      {"the selected row removed", [&] { view->rows().RemoveRow(3); }, 3},
      {"the current row moved", [&] { view->rows().MoveRow(3, 1); }, 1},
  };
  for (const auto& c : cases) {
    c.make_current();
    EXPECT_EQ(view->SelectedRow(), view->currentIndex().row() + 1) << c.how;
    EXPECT_EQ(view->SelectedRow(), c.row) << c.how;
  }
}

// The list on a window whose pointer setting it resets; the drag image is the one built beside
// the program unless a test names another.
class ListPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = new FileListView(&window_);
    list_->setGeometry(8, 8, 456, 169);
    list_->rows().AppendRows({"/a", "/b", "/c"});
    list_->SetWindowPointer(&pointer_);
    list_->SetDragPointerFile(QStringLiteral(WEFTLINE_TEST_BIN_DIR "/drag.ico"));
    list_->SetScreenPointerSource([] { return QPoint(0, 330); });
    window_.resize(536, 300);
    window_.show();
  }
  void TearDown() override { list_->SetWindowPointer<WindowPointer>(nullptr); }

  QPoint Centre(int row) const { return list_->visualRect(list_->rows().index(row - 1)).center(); }
  void Press(QPoint at) { QTest::mousePress(list_->viewport(), Qt::LeftButton, {}, at); }
  void Release(QPoint at) { QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, at); }
  // Inside the list, below its rows.
  QPoint EmptySpace() const { return QPoint(20, list_->viewport()->height() - 4); }
  bool ShowsItsOwnPointer() const { return list_->testAttribute(Qt::WA_SetCursor); }

  QWidget window_;
  WindowPointer pointer_{window_};
  FileListView* list_ = nullptr;
};

TEST_F(ListPointerTest, AMoveOverTheListResetsTheWindowsPointerUnlessBusy) {
  struct Case {
    const char* over;
    int before;
    int after;
  };
  const Case cases[] = {
      {"rows", WindowPointer::kCustom, WindowPointer::kDefault},
      {"rows", WindowPointer::kArrow, WindowPointer::kDefault},
      {"rows", WindowPointer::kBusy, WindowPointer::kBusy},
      {"header", WindowPointer::kCustom, WindowPointer::kDefault},
      {"header", WindowPointer::kBusy, WindowPointer::kBusy},
      {"empty space", WindowPointer::kCustom, WindowPointer::kDefault},
  };
  // Each move goes somewhere new: a move to where the pointer already is is no move.
  int x = 10;
  for (const Case& c : cases) {
    pointer_.Set(c.before);
    const std::string over = c.over;
    x += 10;
    if (over == "header") {
      QTest::mouseMove(list_->header()->viewport(), QPoint(x, 5));
    } else {
      QTest::mouseMove(list_->viewport(),
                       QPoint(x, over == "rows" ? Centre(2).y() : EmptySpace().y()));
    }
    EXPECT_EQ(pointer_.value(), c.after) << c.over << " from " << c.before;
  }
  pointer_.Set(WindowPointer::kDefault);
}

TEST_F(ListPointerTest, ARowClickShowsTheDragImageUntilTheRelease) {
  EXPECT_EQ(list_->MousePointer(), FileListView::kPointerDefault);
  EXPECT_FALSE(ShowsItsOwnPointer());

  Press(Centre(2));
  EXPECT_EQ(list_->MousePointer(), FileListView::kPointerDragImage);
  EXPECT_TRUE(ShowsItsOwnPointer());
  EXPECT_EQ(list_->cursor().shape(), Qt::BitmapCursor);
  EXPECT_FALSE(list_->cursor().pixmap().isNull());
  Release(Centre(2));
  EXPECT_EQ(list_->MousePointer(), FileListView::kPointerArrow);
  EXPECT_EQ(list_->cursor().shape(), Qt::ArrowCursor);

  // A press on empty space is no row click; its release still gives the arrow.
  Press(EmptySpace());
  EXPECT_EQ(list_->MousePointer(), FileListView::kPointerArrow);
  Release(EmptySpace());
  EXPECT_EQ(list_->MousePointer(), FileListView::kPointerArrow);
}

TEST_F(ListPointerTest, WithoutAReadableDragImageTheListKeepsItsPointerAndStillDrags) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "text");
  dir.Write("text/drag.ico", "not an icon\n");
  std::filesystem::create_directories(dir / "folder/drag.ico");
  std::filesystem::create_directories(dir / "fifo");
  ASSERT_EQ(::mkfifo((dir / "fifo/drag.ico").c_str(), 0600), 0);
  const std::string files[] = {dir / "missing/drag.ico", dir / "text/drag.ico",
                               dir / "folder/drag.ico", dir / "fifo/drag.ico", ""};
  for (const std::string& file : files) {
    list_->SetDragPointerFile(QString::fromStdString(file));
    list_->rows().Clear();
    list_->rows().AppendRows({"/a", "/b", "/c"});
    const int before = list_->MousePointer();
    Press(Centre(1));
    EXPECT_EQ(list_->MousePointer(), before) << file;
    QTest::mouseMove(list_->viewport(), Centre(2));
    EXPECT_EQ(list_->rows().RowText(2), "/a") << file;
    Release(Centre(2));
    EXPECT_EQ(list_->MousePointer(), FileListView::kPointerArrow) << file;
  }
}

TEST_F(ListPointerTest, TheDragImageIsReadAnewAtEveryRowClick) {
  testing::TempDir dir;
  list_->SetDragPointerFile(QString::fromStdString(dir / "drag.ico"));
  Press(Centre(1));
  EXPECT_EQ(list_->MousePointer(), FileListView::kPointerDefault);
  EXPECT_FALSE(ShowsItsOwnPointer());
  Release(Centre(1));

  std::filesystem::copy_file(WEFTLINE_TEST_BIN_DIR "/drag.ico", dir / "drag.ico");
  Press(Centre(1));
  EXPECT_EQ(list_->MousePointer(), FileListView::kPointerDragImage);
  EXPECT_EQ(list_->cursor().shape(), Qt::BitmapCursor);
  Release(Centre(1));
}

TEST(FileListViewTest, ARightClickOpensTheMenuOfTheListCommandsAndEndsTheGesture) {
  FileListView view;
  view.resize(456, 169);
  view.rows().AppendRows({"/a", "/b", "/c"});
  QAction first(QStringLiteral("First"));
  QAction second(QStringLiteral("Second"));
  view.SetContextMenuActions({&first, nullptr, &second});
  view.show();
  const QPoint on_second = view.visualRect(view.rows().index(1)).center();
  QTest::mousePress(view.viewport(), Qt::RightButton, {}, on_second);
  ASSERT_TRUE(view.drag().active());
  EXPECT_EQ(view.SelectedRow(), 2);  // the commands act on the row clicked
  QContextMenuEvent event(QContextMenuEvent::Mouse, on_second,
                          view.viewport()->mapToGlobal(on_second));
  QApplication::sendEvent(view.viewport(), &event);
  QMenu* menu = view.contextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  const QList<QAction*> entries = menu->actions();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0], &first);
  EXPECT_TRUE(entries[1]->isSeparator());
  EXPECT_EQ(entries[2], &second);
  // The menu took the button's release: moving over the rows afterwards trades nothing.
  EXPECT_FALSE(view.drag().active());
  QTest::mouseMove(view.viewport(), view.visualRect(view.rows().index(2)).center());
  EXPECT_EQ(view.rows().RowText(2), "/b");
  menu->hide();
}

TEST(FileListViewTest, WithoutCommandsARightClickOpensNoMenu) {
  FileListView view;
  view.rows().AppendRow("/a");
  view.show();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          view.viewport()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(view.viewport(), &event);
  EXPECT_EQ(view.contextMenu(), nullptr);
}

}  // namespace
}  // namespace weftline
