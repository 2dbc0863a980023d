#include "filelist/row_drag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "filelist/file_list_view.h"

namespace weftline {
namespace {

using Rows = std::vector<std::string>;

// A list of a few rows with empty space below them, on a window as the main window has it,
// driven by simulated mouse events on its viewport. The pointer on the screen is where the
// last move put it, unless a test holds it at a row of the list's own.
class RowDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.setParent(&window_);
    list_.setGeometry(8, 8, 456, 169);
    window_.resize(536, 300);
    list_.SetScreenPointerSource(
        [this] { return held_list_y_ ? list_.mapToGlobal(QPoint(100, *held_list_y_)) : pointer_; });
    Fill({"A", "B", "C", "D"});
    window_.show();
  }

  void Fill(const Rows& rows) {
    list_.rows().Clear();
    list_.rows().AppendRows(rows);
  }

  Rows Texts() const {
    Rows rows;
    for (int i = 1; i <= list_.rows().RowCount(); ++i) rows.push_back(list_.rows().RowText(i));
    return rows;
  }

  QPoint Centre(int row) const { return list_.visualRect(list_.rows().index(row - 1)).center(); }
  QPoint BelowTheRows() const { return QPoint(20, list_.viewport()->height() - 4); }

  void Click(int row) { QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, Centre(row)); }
  void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(list_.viewport(), button, {}, at);
  }
  void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(list_.viewport(), button, {}, at);
  }
  void Move(QPoint to) {
    pointer_ = list_.viewport()->mapToGlobal(to);
    QTest::mouseMove(list_.viewport(), to);
  }

  QWidget window_;
  FileListView list_;
  QPoint pointer_;
  std::optional<int> held_list_y_;
};

TEST_F(RowDragTest, ASlowDragCarriesThePathAlong) {
  Click(1);
  Press(Centre(1));
  for (int row : {2, 3, 4}) Move(Centre(row));
  EXPECT_EQ(Texts(), (Rows{"B", "C", "D", "A"}));
  EXPECT_EQ(list_.SelectedRow(), 4);
  EXPECT_EQ(list_.drag().DraggedRow(), 4);
  // Back up again: the path travels back and the rows return.
  for (int row : {3, 2, 1}) Move(Centre(row));
  EXPECT_EQ(Texts(), (Rows{"A", "B", "C", "D"}));
  EXPECT_EQ(list_.SelectedRow(), 1);
  Release(Centre(1));
}

TEST_F(RowDragTest, AJumpExchangesTwoRowsAndLeavesTheRowsBetween) {
  Click(1);
  Press(Centre(1));
  Move(Centre(4));
  EXPECT_EQ(Texts(), (Rows{"D", "B", "C", "A"}));
  EXPECT_EQ(list_.SelectedRow(), 4);
}

TEST_F(RowDragTest, APressOnARowDragsItWithoutAnEarlierClick) {
  // Any button: the drag ignores which one is held.
  Press(Centre(2), Qt::RightButton);
  Move(Centre(3));
  EXPECT_EQ(Texts(), (Rows{"A", "C", "B", "D"}));
  EXPECT_EQ(list_.SelectedRow(), 3);
  Release(Centre(3), Qt::RightButton);
}

TEST_F(RowDragTest, EmptySpaceAndReleaseExchangeNothing) {
  ASSERT_EQ(list_.HitTest(BelowTheRows()), 0);
  Click(1);
  Press(Centre(1));
  Move(BelowTheRows());
  EXPECT_EQ(Texts(), (Rows{"A", "B", "C", "D"}));
  Release(BelowTheRows());
  EXPECT_FALSE(list_.drag().active());

  Press(Centre(1));
  Release(Centre(1));
  for (int row : {2, 3, 4}) Move(Centre(row));
  EXPECT_EQ(Texts(), (Rows{"A", "B", "C", "D"}));
  EXPECT_EQ(list_.SelectedRow(), 1);
}

TEST_F(RowDragTest, EqualTextsAreNeverExchanged) {
  Fill({"/a.txt", "/a.txt", "/b.txt"});
  Press(Centre(1));
  Move(Centre(2));
  EXPECT_EQ(Texts(), (Rows{"/a.txt", "/a.txt", "/b.txt"}));
  EXPECT_EQ(list_.SelectedRow(), 1);
  EXPECT_EQ(list_.drag().DraggedRow(), 1);
  // The dragged row is still the first, so the next row reached trades with it.
  Move(Centre(3));
  EXPECT_EQ(Texts(), (Rows{"/b.txt", "/a.txt", "/a.txt"}));
  EXPECT_EQ(list_.SelectedRow(), 3);
}

TEST_F(RowDragTest, AGestureStartedOnEmptySpaceMovesNoRowClickedBefore) {
  Click(2);
  Press(BelowTheRows());
  for (int row : {4, 3, 1}) Move(Centre(row));
  EXPECT_EQ(Texts(), (Rows{"A", "B", "C", "D"}));
  EXPECT_EQ(list_.drag().DraggedRow(), 0);
}

TEST_F(RowDragTest, TheDraggedRowFollowsItsRowAndLapsesWhenItIsRemoved) {
  // A row added above while the button is held: the dragged row is still B.
  Press(Centre(2));
  list_.rows().InsertRow(1, "Z");
  Move(Centre(5));
  EXPECT_EQ(Texts(), (Rows{"Z", "A", "D", "C", "B"}));
  Release(Centre(5));

  // The dragged row removed while the button is held: nothing is exchanged, nothing breaks.
  Fill({"A", "B", "C", "D"});
  Press(Centre(2));
  list_.rows().RemoveRow(2);
  EXPECT_EQ(list_.drag().DraggedRow(), 0);
  for (int row : {1, 2, 3}) Move(Centre(row));
  EXPECT_EQ(Texts(), (Rows{"A", "C", "D"}));
  Release(Centre(3));

  Press(Centre(1));
  list_.rows().Clear();
  list_.rows().AppendRows({"A", "B"});
  Move(Centre(2));
  EXPECT_EQ(Texts(), (Rows{"A", "B"}));
}

// A long list scrolled to a place where the rows next to the drag are out of view.
class RowDragScrollTest : public RowDragTest {
 protected:
  void SetUp() override {
    RowDragTest::SetUp();
    Rows rows;
    for (int i = 1; i <= 60; ++i) rows.push_back("/r" + std::to_string(i));
    Fill(rows);
  }

  // Drags from row `from` onto row `to`; returns how far the list scrolled (negative: up).
  int Drag(int from, int to) {
    Press(Centre(from));
    const int before = list_.verticalScrollBar()->value();
    Move(Centre(to));
    const int after = list_.verticalScrollBar()->value();
    Release(Centre(to));
    return after - before;
  }
  // The same with the pointer held at `y` pixels below the list's top.
  int DragWithPointerAt(int y, int from, int to) {
    held_list_y_ = y;
    const int moved = Drag(from, to);
    held_list_y_.reset();
    return moved;
  }
  // The row shown `y` pixels below the list's top.
  int RowAtListY(int y) const {
    return list_.HitTest(list_.viewport()->mapFrom(&list_, QPoint(10, y)));
  }
  void Refill() {
    Rows rows;
    for (int i = 1; i <= 60; ++i) rows.push_back("/r" + std::to_string(i));
    Fill(rows);
  }

  void ShowAtTop(int row) {
    list_.scrollTo(list_.rows().index(row - 1), QAbstractItemView::PositionAtTop);
  }
  void ShowAtBottom(int row) {
    list_.scrollTo(list_.rows().index(row - 1), QAbstractItemView::PositionAtBottom);
  }
};

TEST_F(RowDragScrollTest, ThePointersDistanceFromTheListsEdgesDecidesTheScroll) {
  // The list is 169 pixels tall: rows 0 to 54 scroll up, 115 and below scroll down.
  ASSERT_EQ(list_.height(), 169);
  struct Case {
    int y;        // pixels below the list's top
    bool at_top;  // drag onto the top row shown, else onto the bottom row shown
    int scroll;   // -1 up, 0 none, 1 down
  };
  const Case cases[] = {
      {0, true, -1},   {54, true, -1},   {55, true, 0},   {114, true, 0},
      {115, true, 0},  {54, false, 0},   {55, false, 0},  {114, false, 0},
      {115, false, 1}, {1000, false, 1}, {-50, true, -1},
  };
  for (const Case& c : cases) {
    int moved = 0;
    if (c.at_top) {
      ShowAtTop(20);
      moved = DragWithPointerAt(c.y, 21, 20);
      EXPECT_EQ(list_.rows().RowText(20), "/r21") << c.y;
    } else {
      ShowAtBottom(40);
      moved = DragWithPointerAt(c.y, 39, 40);
      EXPECT_EQ(list_.rows().RowText(40), "/r39") << c.y;
    }
    EXPECT_EQ((moved > 0) - (moved < 0), c.scroll)
        << "y " << c.y << (c.at_top ? " top" : " bottom");
    // Put the two rows back for the next case.
    Refill();
  }
}

TEST_F(RowDragScrollTest, TheEdgesScrollWhereverTheWindowStands) {
  // The pointer is where the drag's moves put it: near the list's top, its middle, its bottom.
  for (const QPoint place : {QPoint(0, 0), QPoint(120, 380), QPoint(300, 40)}) {
    window_.move(place);
    QApplication::processEvents();
    SCOPED_TRACE(::testing::Message() << "window at " << place.x() << "," << place.y()
                                      << ", list top at " << list_.mapToGlobal(QPoint()).y());
    // The window really stands there: the list's top is below the window's.
    ASSERT_GE(list_.mapToGlobal(QPoint()).y(), place.y() + 8);

    ShowAtTop(20);
    const int top = list_.HitTest(QPoint(10, 1));
    ASSERT_GT(top, 1);
    EXPECT_LT(Drag(top + 1, top), 0) << "onto the top row shown";
    Refill();

    ShowAtBottom(40);
    const int bottom = list_.HitTest(QPoint(10, list_.viewport()->height() - 2));
    ASSERT_TRUE(bottom > 1 && bottom < 60);
    EXPECT_GT(Drag(bottom - 1, bottom), 0) << "onto the bottom row shown";
    Refill();

    ShowAtTop(20);
    const int middle = RowAtListY(84);
    EXPECT_EQ(Drag(middle + 1, middle), 0) << "onto the middle row";
    EXPECT_EQ(list_.rows().RowText(middle), "/r" + std::to_string(middle + 1));
    Refill();
  }
}

TEST_F(RowDragScrollTest, TheFirstAndLastRowsHaveNoNeighbourToScrollTo) {
  list_.scrollToTop();
  EXPECT_EQ(DragWithPointerAt(0, 2, 1), 0);
  EXPECT_EQ(list_.rows().RowText(1), "/r2");
  list_.scrollToBottom();
  EXPECT_EQ(DragWithPointerAt(1000, 59, 60), 0);
  EXPECT_EQ(list_.rows().RowText(60), "/r59");
}

}  // namespace
}  // namespace weftline
