#include "filelist/row_drag.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "filelist/file_list_view.h"

namespace weftline {
namespace {

using Rows = std::vector<std::string>;

// A list of a few rows with empty space below them, on a window as the main window has it,
// driven by simulated mouse events on its viewport. The pointer on the screen is where the
// last move put it, unless a test holds it at a height of the list's viewport.
class RowDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.setParent(&window_);
    list_.setGeometry(8, 8, 456, 169);
    window_.resize(536, 300);
    list_.SetScreenPointerSource([this] {
      return held_y_ ? list_.viewport()->mapToGlobal(QPoint(100, *held_y_)) : pointer_;
    });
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
  std::optional<int> held_y_;
};

// `rows` with row `from` taken out and put in at `to` (both from 1).
Rows Moved(Rows rows, int from, int to) {
  const std::string row = rows[static_cast<std::size_t>(from - 1)];
  rows.erase(rows.begin() + (from - 1));
  rows.insert(rows.begin() + (to - 1), row);
  return rows;
}

TEST_F(RowDragTest, ADragEndsInTheSameOrderHoweverFastThePointerMoves) {
  const Rows names{"names", "cities", "notes", "scores", "places", "dates"};
  struct Case {
    // The rows the pointer passes over, the pressed row first; a slow drag also visits every
    // row between two of them, a fast one jumps.
    std::vector<int> path;
    int dropped_at;
  } cases[] = {
      {{1, 4}, 4},     // over three rows at once
      {{1, 6}, 6},     // to the end
      {{5, 2}, 2},     // upwards
      {{2, 5, 3}, 3},  // down and part of the way back
      {{3, 3}, 3},     // not moved at all
  };
  for (const Case& c : cases) {
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (fast ? "fast" : "slow") << " drag from "
                                        << c.path.front() << " to " << c.dropped_at);
      Fill(names);
      Click(c.path.front());
      Press(Centre(c.path.front()));
      for (std::size_t i = 1; i < c.path.size(); ++i) {
        const int from = c.path[i - 1];
        const int to = c.path[i];
        if (!fast) {
          for (int row = from; row != to; row += to > from ? 1 : -1) Move(Centre(row));
        }
        Move(Centre(to));
      }
      EXPECT_EQ(Texts(), Moved(names, c.path.front(), c.dropped_at));
      EXPECT_EQ(list_.SelectedRow(), c.dropped_at);
      EXPECT_EQ(list_.drag().DraggedRow(), c.dropped_at);
      Release(Centre(c.dropped_at));
    }
  }
}

TEST_F(RowDragTest, RowsThatHoldTheSameTextMoveLikeAnyOther) {
  Fill({"/a.txt", "/a.txt", "/b.txt"});
  Press(Centre(1));
  Move(Centre(3));
  EXPECT_EQ(Texts(), (Rows{"/a.txt", "/b.txt", "/a.txt"}));
  EXPECT_EQ(list_.SelectedRow(), 3);
  EXPECT_EQ(list_.drag().DraggedRow(), 3);
  Release(Centre(3));
}

TEST_F(RowDragTest, APressOnARowDragsItWithoutAnEarlierClick) {
  // Any button: the drag ignores which one is held.
  Press(Centre(2), Qt::RightButton);
  Move(Centre(3));
  EXPECT_EQ(Texts(), (Rows{"A", "C", "B", "D"}));
  EXPECT_EQ(list_.SelectedRow(), 3);
  Release(Centre(3), Qt::RightButton);
}

TEST_F(RowDragTest, EmptySpaceAndReleaseMoveNothing) {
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
  EXPECT_EQ(Texts(), (Rows{"Z", "A", "C", "D", "B"}));
  Release(Centre(5));

  // The dragged row removed while the button is held: nothing moves, nothing breaks.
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

TEST_F(RowDragTest, AWholeGestureIsOneStepOfTheHistory) {
  Press(Centre(1));
  for (int row : {2, 3, 4, 3}) Move(Centre(row));
  Release(Centre(3));
  EXPECT_EQ(Texts(), (Rows{"B", "C", "A", "D"}));
  ListHistory& history = list_.rows().history();
  EXPECT_EQ(history.UndoName(), "Drag");
  history.Undo();
  EXPECT_EQ(Texts(), (Rows{"A", "B", "C", "D"}));
  // What is left is the rows the test put in.
  EXPECT_EQ(history.UndoName(), "Add");
  history.Redo();
  EXPECT_EQ(Texts(), (Rows{"B", "C", "A", "D"}));
  // A press and release that moved nothing is no step.
  Press(Centre(2));
  Release(Centre(2));
  EXPECT_EQ(history.UndoName(), "Drag");
  history.Undo();
  EXPECT_EQ(history.UndoName(), "Add");
}

// Esc during a drag puts the row back where it was and leaves no step in the history; the rest of
// the gesture moves nothing. The window's own Esc (Stop) waits while a row is dragged.
TEST_F(RowDragTest, EscCancelsTheDragAndLeavesNoStep) {
  QAction stop(QStringLiteral("Stop"), &window_);
  stop.setShortcut(Qt::Key_Escape);
  window_.addAction(&stop);
  QSignalSpy stops(&stop, &QAction::triggered);
  QApplication::setActiveWindow(&window_);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  list_.setFocus();
  ListHistory& history = list_.rows().history();
  const QString last_step = history.UndoName();

  Press(Centre(1));
  for (int row : {2, 3}) Move(Centre(row));
  ASSERT_EQ(Texts(), (Rows{"B", "C", "A", "D"}));
  QTest::keyClick(&list_, Qt::Key_Escape);
  EXPECT_EQ(Texts(), (Rows{"A", "B", "C", "D"}));
  EXPECT_EQ(list_.SelectedRow(), 1);
  EXPECT_EQ(stops.count(), 0);
  Move(Centre(4));
  Release(Centre(4));
  EXPECT_EQ(Texts(), (Rows{"A", "B", "C", "D"}));
  EXPECT_EQ(list_.SelectedRow(), 1);
  EXPECT_EQ(history.UndoName(), last_step);
  EXPECT_FALSE(history.CanRedo());

  // Without a drag, Esc is the window's.
  QTest::keyClick(&list_, Qt::Key_Escape);
  EXPECT_EQ(stops.count(), 1);
}

// Let go beyond the list, the row goes back: only inside the list (its header included) does a
// drag put it somewhere.
TEST_F(RowDragTest, ReleasedOutsideTheListTheRowGoesBack) {
  const QPoint header_centre =
      list_.viewport()->mapFrom(&list_, list_.header()->geometry().center());
  const struct {
    const char* where;
    QPoint at;  // in the viewport's coordinates
    Rows rows;
  } cases[] = {
      {"below the list", QPoint(100, list_.height() + 20), {"A", "B", "C", "D"}},
      {"right of the list", QPoint(list_.width() + 20, 10), {"A", "B", "C", "D"}},
      {"above the list",
       QPoint(100, header_centre.y() - list_.header()->height()),
       {"A", "B", "C", "D"}},
      {"on the header", header_centre, {"B", "C", "A", "D"}},
      {"below the rows", BelowTheRows(), {"B", "C", "A", "D"}},
  };
  for (const auto& c : cases) {
    Fill({"A", "B", "C", "D"});
    const QString last_step = list_.rows().history().UndoName();
    Press(Centre(1));
    for (int row : {2, 3}) Move(Centre(row));
    Move(c.at);
    Release(c.at);
    EXPECT_EQ(Texts(), c.rows) << c.where;
    if (c.rows == Rows{"A", "B", "C", "D"}) {
      EXPECT_EQ(list_.rows().history().UndoName(), last_step) << c.where;
      EXPECT_EQ(list_.SelectedRow(), 1) << c.where;
    } else {
      EXPECT_EQ(list_.rows().history().UndoName(), "Drag") << c.where;
    }
  }
}

// A long list, where a drag must scroll to reach rows out of view.
class RowDragScrollTest : public RowDragTest {
 protected:
  void SetUp() override {
    RowDragTest::SetUp();
    Fill(Numbered());
  }

  static Rows Numbered() {
    Rows rows;
    for (int i = 1; i <= 60; ++i) rows.push_back("/r" + std::to_string(i));
    return rows;
  }
  int ScrollValue() const { return list_.verticalScrollBar()->value(); }
  void ShowAtTop(int row) {
    list_.scrollTo(list_.rows().index(row - 1), QAbstractItemView::PositionAtTop);
  }
  void ShowAtBottom(int row) {
    list_.scrollTo(list_.rows().index(row - 1), QAbstractItemView::PositionAtBottom);
  }
  // Waits until `done` holds, or a minute has passed on a machine too loaded to get there (the
  // test's checks then say what is wrong).
  template <class Done>
  void WaitFor(Done done) {
    (void)QTest::qWaitFor(done, 60000);
  }
};

TEST_F(RowDragScrollTest, HeldBeyondAnEdgeThePointerKeepsTheListScrollingToItsEnd) {
  struct Case {
    bool down;
    int start;  // the row dragged, at the edge it is dragged across
  } cases[] = {{true, 40}, {false, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.down ? "down" : "up");
    Fill(Numbered());
    if (c.down) {
      ShowAtBottom(c.start);
    } else {
      ShowAtTop(c.start);
    }
    const int before = ScrollValue();
    Press(Centre(c.start));
    // Out of the list by 30 pixels, and then no more moves.
    const int y = c.down ? list_.viewport()->height() + 30 : -30;
    Move(QPoint(100, y));
    EXPECT_GT(list_.drag().ScrollInterval(), 0);
    const int end = c.down ? 60 : 1;
    WaitFor([&] { return list_.drag().DraggedRow() == end; });
    EXPECT_EQ(list_.drag().DraggedRow(), end);
    EXPECT_EQ(Texts(), Moved(Numbered(), c.start, end));
    EXPECT_EQ(list_.SelectedRow(), end);
    EXPECT_TRUE(c.down ? ScrollValue() > before : ScrollValue() < before);
    // At the end there is nothing more to scroll to.
    WaitFor([&] { return list_.drag().ScrollInterval() == 0; });
    EXPECT_EQ(list_.drag().ScrollInterval(), 0);
    Release(QPoint(100, y));
  }
}

TEST_F(RowDragScrollTest, TheScrollingIsFasterFurtherOutAndStopsAwayFromTheEdgesOrOnRelease) {
  ShowAtTop(20);
  const int height = list_.viewport()->height();
  const int margin = list_.autoScrollMargin();
  Press(Centre(25));
  struct Case {
    int y;  // in the viewport
    int interval;
  } cases[] = {
      {height / 2, 0},
      {margin, 0},
      {margin - 1, RowDrag::kSlowestScrollMs},
      {0, RowDrag::kSlowestScrollMs - RowDrag::kScrollMsPerPixel * (margin - 1)},
      {-200, RowDrag::kFastestScrollMs},
      {height - margin - 1, 0},
      {height - margin, RowDrag::kSlowestScrollMs},
      {height + 200, RowDrag::kFastestScrollMs},
  };
  for (const Case& c : cases) {
    held_y_ = c.y;
    Move(QPoint(100, c.y));
    EXPECT_EQ(list_.drag().ScrollInterval(), c.interval) << c.y;
  }
  Release(QPoint(100, height + 200));
  EXPECT_EQ(list_.drag().ScrollInterval(), 0);
  // What is already queued runs, and a step that comes late (a timeout queued before the
  // release) moves nothing.
  const Rows after = Texts();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  list_.drag().ScrollStep();
  EXPECT_EQ(Texts(), after);
  EXPECT_EQ(list_.drag().ScrollInterval(), 0);
}

TEST_F(RowDragScrollTest, EachStepMovesTheRowOneRowAndShowsIt) {
  ShowAtTop(20);
  const int top = list_.HitTest(QPoint(1, 0));
  Press(Centre(top + 3));
  held_y_ = -5;
  Move(QPoint(100, -5));
  // First to the top row shown, where the pointer left the list.
  list_.drag().ScrollStep();
  EXPECT_EQ(list_.drag().DraggedRow(), top);
  EXPECT_EQ(list_.HitTest(QPoint(1, 0)), top);
  // Then one row a step, the list scrolling it into view.
  for (int step = 1; step <= 3; ++step) {
    list_.drag().ScrollStep();
    EXPECT_EQ(list_.drag().DraggedRow(), top - step);
    EXPECT_EQ(list_.HitTest(QPoint(1, 0)), top - step);
  }
  EXPECT_EQ(Texts(), Moved(Numbered(), top + 3, top - 3));
  Release(QPoint(100, -5));
}

}  // namespace
}  // namespace weftline
