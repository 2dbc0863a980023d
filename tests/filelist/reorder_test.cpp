/*
 * Tests MoveSelectedRowUp and MoveSelectedRowDown on a FileListView. Each call moves the selected
 * row one place, keeps it selected and current, scrolls it into view and gives the list the focus.
 * The fixture puts the list in a shown, active window below a text box. Fill loads rows, selects
 * one and returns the focus to the text box, so each check can see the move take the focus. Every
 * call also gets a Busy flag, under which nothing happens, and a report recorder that must stay
 * empty.
 */
#include "filelist/reorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "tests/filelist/busy.h"
#include "tests/support/recorders.h"

namespace weftline {
namespace {

using testing::Busy;
using Reports = testing::TestReports;

using Rows = std::vector<std::string>;

// The list in a window beside a text box that holds the focus at first.
class ReorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    other_ = new QLineEdit(&window_);
    list_ = new FileListView(&window_);
    layout->addWidget(other_);
    layout->addWidget(list_);
    window_.resize(456, 220);
    window_.show();
    window_.activateWindow();
    // The window must be active before any test runs, or the focus checks would fail for reasons
    // unrelated to the move; an assertion failure here stops the test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  void Fill(const Rows& rows, int selected) {
    list_->rows().Clear();
    list_->rows().AppendRows(rows);
    // Rows are numbered from 1, so 0 means leave nothing selected.
    if (selected != 0) list_->SelectRow(selected);
    // Each case starts with the text box focused, so a focused list afterwards proves the move put
    // the focus there.
    other_->setFocus();
  }

  Rows Texts() const {
    Rows rows;
    // RowText and RowCount count from 1, unlike the model indexes used elsewhere.
    for (int i = 1; i <= list_->rows().RowCount(); ++i) rows.push_back(list_->rows().RowText(i));
    return rows;
  }

  QWidget window_;
  QLineEdit* other_ = nullptr;
  FileListView* list_ = nullptr;
  Busy busy_;
  Reports reports_;
};

enum class Button { kUp, kDown };

struct MoveCase {
  const char* name;
  Button button;
  Rows rows;
  int selected;
  Rows expected;
  int expected_selected;
};

TEST_F(ReorderTest, MovesTheSelectedRowOnePlaceAndFocusesTheList) {
  // Each case lists the rows and selection before and after. For "down on the last but one", {A,
  // B, C} with row 2 selected becomes {A, C, B} with row 3 selected. At either end the rows stay
  // put, but the focus still moves.
  const MoveCase cases[] = {
      {"up on the first row", Button::kUp, {"A", "B", "C"}, 1, {"A", "B", "C"}, 1},
      {"down on the last row", Button::kDown, {"A", "B", "C"}, 3, {"A", "B", "C"}, 3},
      {"down on the last but one", Button::kDown, {"A", "B", "C"}, 2, {"A", "C", "B"}, 3},
      {"up on the middle", Button::kUp, {"A", "B", "C"}, 2, {"B", "A", "C"}, 1},
      {"down back again", Button::kDown, {"B", "A", "C"}, 1, {"A", "B", "C"}, 2},
      {"up on the last", Button::kUp, {"A", "B", "C"}, 3, {"A", "C", "B"}, 2},
      {"down on one row", Button::kDown, {"A"}, 1, {"A"}, 1},
      {"up a duplicate", Button::kUp, {"A", "B", "A", "C"}, 3, {"A", "A", "B", "C"}, 2},
      {"down a duplicate", Button::kDown, {"A", "B", "A", "C"}, 1, {"B", "A", "A", "C"}, 2},
      {"case differs", Button::kDown, {"/a.txt", "/A.txt"}, 1, {"/A.txt", "/a.txt"}, 2},
      // With rows but none selected only the focus moves; the row it marks is selected.
      {"up, none selected", Button::kUp, {"A", "B", "C"}, 0, {"A", "B", "C"}, 1},
      {"down, none selected", Button::kDown, {"A", "B", "C"}, 0, {"A", "B", "C"}, 1},
  };
  for (const MoveCase& c : cases) {
    Fill(c.rows, c.selected);
    // Guards against a case passing only because focus was left on the list by the previous one.
    ASSERT_FALSE(list_->hasFocus()) << c.name;
    if (c.button == Button::kUp) {
      MoveSelectedRowUp(*list_, busy_, reports_);
    } else {
      MoveSelectedRowDown(*list_, busy_, reports_);
    }
    EXPECT_EQ(Texts(), c.expected) << c.name;
    EXPECT_EQ(list_->SelectedRow(), c.expected_selected) << c.name;
    if (c.expected_selected != 0) {
      // currentIndex counts from 0, hence the +1 to compare with the 1-based selection.
      EXPECT_EQ(list_->currentIndex().row() + 1, c.expected_selected) << c.name;
    }
    EXPECT_TRUE(list_->hasFocus()) << c.name;
  }
  EXPECT_TRUE(reports_.reports.empty());
}

TEST_F(ReorderTest, NothingHappensWhileBusyOrOnAnEmptyList) {
  Fill({"A", "B", "C"}, 2);
  // While busy, neither button changes rows or selection, and the focus stays on the text box.
  busy_.busy = true;
  MoveSelectedRowUp(*list_, busy_, reports_);
  MoveSelectedRowDown(*list_, busy_, reports_);
  EXPECT_EQ(Texts(), (Rows{"A", "B", "C"}));
  EXPECT_EQ(list_->SelectedRow(), 2);
  EXPECT_FALSE(list_->hasFocus());

  busy_.busy = false;
  // An empty list has nothing to select, so the list does not take the focus either.
  Fill({}, 0);
  MoveSelectedRowUp(*list_, busy_, reports_);
  MoveSelectedRowDown(*list_, busy_, reports_);
  EXPECT_EQ(list_->rows().RowCount(), 0);
  EXPECT_FALSE(list_->hasFocus());
  EXPECT_TRUE(reports_.reports.empty());
}

TEST_F(ReorderTest, TheMovedRowIsScrolledIntoView) {
  Rows rows;
  for (int i = 1; i <= 200; ++i) rows.push_back("/r" + std::to_string(i));
  // True only when the whole rectangle of the 1-based row lies inside the viewport.
  const auto visible = [&](int row) {
    return list_->viewport()->rect().contains(list_->visualRect(list_->rows().index(row - 1)));
  };

  Fill(rows, 100);
  // Row 100 of 200 starts out of view at the top, so it being visible after the move shows the
  // move scrolled to it.
  list_->scrollToTop();
  MoveSelectedRowUp(*list_, busy_, reports_);
  EXPECT_EQ(list_->rows().RowText(99), "/r100");
  EXPECT_TRUE(visible(99));

  list_->scrollToBottom();
  MoveSelectedRowDown(*list_, busy_, reports_);
  EXPECT_EQ(list_->rows().RowText(100), "/r100");
  EXPECT_TRUE(visible(100));
  EXPECT_TRUE(reports_.reports.empty());
}

TEST_F(ReorderTest, ButtonsKeepPressingDownToTheEnd) {
  Fill({"A", "B", "C", "D"}, 1);
  // From row 1 of 4, three presses reach the bottom and the remaining two leave the rows as they
  // are. The two presses up then take A from row 4 to row 2.
  for (int i = 0; i < 5; ++i) MoveSelectedRowDown(*list_, busy_, reports_);
  EXPECT_EQ(Texts(), (Rows{"B", "C", "D", "A"}));
  EXPECT_EQ(list_->SelectedRow(), 4);
  for (int i = 0; i < 2; ++i) MoveSelectedRowUp(*list_, busy_, reports_);
  EXPECT_EQ(Texts(), (Rows{"B", "A", "C", "D"}));
  EXPECT_EQ(list_->SelectedRow(), 2);
}

}  // namespace
}  // namespace weftline
