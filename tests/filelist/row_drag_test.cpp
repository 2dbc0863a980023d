#include "filelist/row_drag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "filelist/file_list_view.h"

namespace weftline {
namespace {

using Rows = std::vector<std::string>;

// A list of a few rows with empty space below them, driven by simulated mouse events on its
// viewport. The pointer's screen row is the test's to choose; by default it lies between the
// scroll thresholds.
class RowDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.resize(456, 169);
    list_.SetScreenPointerSource([this] { return QPoint(100, screen_y_); });
    Fill({"A", "B", "C", "D"});
    list_.show();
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
  void Move(QPoint to) { QTest::mouseMove(list_.viewport(), to); }

  FileListView list_;
  int screen_y_ = 330;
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

  // Drags from row `from` onto row `to` with the pointer at screen row `y`; returns how far
  // the list scrolled (negative: up).
  int DragWithPointerAt(int y, int from, int to) {
    screen_y_ = y;
    Press(Centre(from));
    const int before = list_.verticalScrollBar()->value();
    Move(Centre(to));
    const int after = list_.verticalScrollBar()->value();
    Release(Centre(to));
    return after - before;
  }

  void ShowAtTop(int row) {
    list_.scrollTo(list_.rows().index(row - 1), QAbstractItemView::PositionAtTop);
  }
  void ShowAtBottom(int row) {
    list_.scrollTo(list_.rows().index(row - 1), QAbstractItemView::PositionAtBottom);
  }
};

TEST_F(RowDragScrollTest, ThePointersScreenRowDecidesTheScroll) {
  struct Case {
    int y;
    bool at_top;  // drag onto the top row shown, else onto the bottom row shown
    int scroll;   // -1 up, 0 none, 1 down
  };
  const Case cases[] = {
      {0, true, -1},   {304, true, -1},  {305, true, 0},  {364, true, 0},
      {365, true, 0},  {304, false, 0},  {305, false, 0}, {364, false, 0},
      {365, false, 1}, {2000, false, 1}, {-50, true, -1},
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
    Fill([] {
      Rows rows;
      for (int i = 1; i <= 60; ++i) rows.push_back("/r" + std::to_string(i));
      return rows;
    }());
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
