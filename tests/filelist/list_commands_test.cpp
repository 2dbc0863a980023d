/*
 * Drives the list commands through a shown FileListView whose Delete key and double-click signals
 * the fixture connects to RemoveSelectedRow. A Busy window, whose flag the tests set, is checked
 * by each command, and reports_ collects what ClearList reports. Tests check which row is selected
 * after a removal, that busy state, an empty list or no selection stops a command, and the order
 * functions. Those functions return lists of indexes that Apply turns back into texts. The
 * in-place commands keep the selected row and the scroll position.
 */
#include "filelist/list_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QScrollBar>
#include <QTest>

#include "host/error_report.h"
#include "tests/filelist/busy.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using testing::Busy;
using Reports = testing::TestReports;

class ListCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(456, 169);
    view_.rows().AppendRows({"/a", "/b", "/c"});
    // These connections turn the view's Delete and double-click signals into removals, each
    // guarded by window_'s busy flag.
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

  // Row numbers start at 1, model indexes at 0.
  QPoint CentreOfRow(int row) { return view_.visualRect(view_.rows().index(row - 1)).center(); }

  FileListView view_;
  Busy window_;
  Reports reports_;
};

// After a removal the row that took the removed one's place (the new last row when the last
// went) is current and selected, so that Down and another Delete go on from there.
TEST_F(ListCommandsTest, DeleteWithAnyModifiersRemovesTheSelectedRowAndSelectsTheNext) {
  // selected is the row marked before Delete and next the row expected after it. With Control, row
  // 3 of three goes and row 2, the new last row, is selected.
  const struct Case {
    Qt::KeyboardModifiers modifiers;
    int selected;
    std::vector<std::string> left;
    int next;
  } cases[] = {
      {Qt::NoModifier, 2, {"/a", "/c"}, 2},
      {Qt::ShiftModifier, 1, {"/b", "/c"}, 1},
      {Qt::ControlModifier, 3, {"/a", "/b"}, 2},
      {Qt::AltModifier, 2, {"/a", "/c"}, 2},
      {Qt::ShiftModifier | Qt::ControlModifier, 3, {"/a", "/b"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifiers.toInt());
    // Each case refills the same three rows so earlier removals carry nothing over.
    view_.rows().Clear();
    view_.rows().AppendRows({"/a", "/b", "/c"});
    view_.SelectRow(c.selected);
    QTest::keyClick(&view_, Qt::Key_Delete, c.modifiers);
    EXPECT_EQ(Rows(), c.left);
    EXPECT_EQ(view_.SelectedRow(), c.next);
    // currentIndex counts from 0; the current and selected rows must be the same row.
    EXPECT_EQ(view_.currentIndex().row() + 1, c.next);
  }
  // The only row gone, nothing is left to select.
  view_.rows().Clear();
  view_.rows().AppendRow("/only");
  view_.SelectRow(1);
  QTest::keyClick(&view_, Qt::Key_Delete);
  EXPECT_EQ(view_.rows().RowCount(), 0);
  // A SelectedRow of 0 means no row is selected.
  EXPECT_EQ(view_.SelectedRow(), 0);
}

TEST_F(ListCommandsTest, InALongListDownAfterDeleteGoesOnFromTheRemovedRow) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 100000; ++i) rows.push_back("/f" + std::to_string(i));
  view_.rows().Clear();
  view_.rows().AppendRows(rows);
  // Far down a long list: once row 99945 is removed, /f99946 moves up into its place, and Down
  // then reaches /f99947.
  view_.SelectRow(99945);
  // Scrolling there first lets the last check show that Delete and Down keep the view where the
  // user was.
  view_.EnsureVisible(99945);
  QTest::keyClick(&view_, Qt::Key_Delete);
  EXPECT_EQ(view_.rows().RowText(99945), "/f99946");
  EXPECT_EQ(view_.SelectedRow(), 99945);
  QTest::keyClick(&view_, Qt::Key_Down);
  EXPECT_EQ(view_.SelectedRow(), 99946);
  EXPECT_EQ(view_.rows().RowText(view_.SelectedRow()), "/f99947");
  // Still in view where the user was working.
  const QRect row = view_.visualRect(view_.currentIndex());
  EXPECT_TRUE(view_.viewport()->rect().intersects(row));
}

TEST_F(ListCommandsTest, OtherKeysAreTheListsOwn) {
  view_.SelectRow(1);
  // Backspace removes nothing, while Down still moves the selection from row 1 to row 2.
  QTest::keyClick(&view_, Qt::Key_Backspace);
  QTest::keyClick(&view_, Qt::Key_Down);
  EXPECT_EQ(view_.rows().RowCount(), 3);
  EXPECT_EQ(view_.SelectedRow(), 2);
}

TEST_F(ListCommandsTest, DoubleClickRemovesTheRowClickedAndSelectsTheNext) {
  // Row 3 of three goes and row 2 is selected. Then a double-click on row 1 of /a,/b removes /a,
  // and /b becomes row 1.
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, CentreOfRow(3));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(view_.SelectedRow(), 2);
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, CentreOfRow(1));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"/b"}));
  EXPECT_EQ(view_.SelectedRow(), 1);
}

TEST_F(ListCommandsTest, NothingHappensWhenBusyEmptyOrNothingSelected) {
  view_.SelectRow(1);
  // While busy, Delete, double-click and ClearList all leave the three rows.
  window_.busy = true;
  QTest::keyClick(&view_, Qt::Key_Delete);
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, CentreOfRow(1));
  ClearList(view_, window_, reports_);
  EXPECT_EQ(view_.rows().RowCount(), 3);

  window_.busy = false;
  // Not busy but nothing selected: Delete does nothing.
  view_.selectionModel()->clear();
  QTest::keyClick(&view_, Qt::Key_Delete);
  EXPECT_EQ(view_.rows().RowCount(), 3);

  view_.rows().Clear();
  QTest::keyClick(&view_, Qt::Key_Delete);
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  // On an empty list none of the commands fail or report anything.
  ClearList(view_, window_, reports_);
  EXPECT_EQ(view_.rows().RowCount(), 0);
  EXPECT_TRUE(reports_.reports.empty());
}

TEST_F(ListCommandsTest, ClearListRemovesEveryRowAtOnce) {
  ClearList(view_, window_, reports_);
  EXPECT_EQ(view_.rows().RowCount(), 0);
  EXPECT_TRUE(reports_.reports.empty());
}

using Texts = std::vector<std::string>;

// The rows a command's order keeps, by their texts.
Texts Apply(const std::vector<int>& order, const Texts& rows) {
  Texts kept;
  // Indexes start at 0 and are taken in the order given: order {2,0} on {/a,/b,/c} keeps {/c,/a},
  // and rows left out are dropped.
  for (int i : order) kept.push_back(rows[static_cast<std::size_t>(i)]);
  return kept;
}

TEST(ListOrderTest, SortByNameReadsNumbersByValueAndKeepsEqualRowsInOrder) {
  struct Case {
    Texts rows;
    Texts sorted;
  } cases[] = {
      {{}, {}},
      {{"/d/part10.txt", "/d/part2.txt", "/d/part1.txt"},
       {"/d/part1.txt", "/d/part2.txt", "/d/part10.txt"}},
      // The whole path counts: the folder sorts before the name.
      {{"/b/a.txt", "/a10/z.txt", "/a9/z.txt"}, {"/a9/z.txt", "/a10/z.txt", "/b/a.txt"}},
      // Letter case is read alike; only identical rows are equal, and they keep their order.
      {{"/x/Notes.txt", "/x/apple.txt", "/x/notes.txt"},
       {"/x/apple.txt", "/x/Notes.txt", "/x/notes.txt"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Apply(NaturalRowOrder(c.rows), c.rows), c.sorted);
  // Equal rows keep their order: the first of two equal rows stays first.
  const Texts twins = {"/b", "/a", "/b", "/a"};
  // The /a rows at indexes 1 and 3 come first, in list order, then the /b rows at 0 and 2.
  EXPECT_EQ(NaturalRowOrder(twins), (std::vector<int>{1, 3, 0, 2}));
}

TEST(ListOrderTest, ReverseAndDuplicates) {
  struct Case {
    Texts rows;
    Texts reversed;
    Texts first_of_equal;
  } cases[] = {
      {{}, {}, {}},
      {{"/a"}, {"/a"}, {"/a"}},
      {{"/a", "/b", "/a", "/c", "/b"}, {"/b", "/c", "/a", "/b", "/a"}, {"/a", "/b", "/c"}},
      // Only exact texts are equal: letter case and a trailing blank make another row.
      {{"/a", "/A", "/a ", "/a"}, {"/a", "/a ", "/A", "/a"}, {"/a", "/A", "/a "}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Apply(ReversedRowOrder(c.rows), c.rows), c.reversed);
    // FirstOfEqualRows keeps the first index of each exact text in list order: {/a,/b,/a,/c,/b}
    // keeps 0, 1 and 3.
    EXPECT_EQ(Apply(FirstOfEqualRows(c.rows), c.rows), c.first_of_equal);
  }
}

TEST(ListOrderTest, MissingFilesAreThoseNothingIsFoundAtAnyMore) {
  testing::TempDir dir;
  const std::string kept = dir.File("kept.txt");
  const std::string folder = dir.Dir("folder");
  const std::string link = dir / "dangling";
  // A link to a path that is never created.
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), link.c_str()), 0);
  const std::string locked_file = dir.File("locked/inner.txt");
  ::chmod((dir / "locked").c_str(), 0);
  // gone.txt is never written, kept + "/below" treats a file as a folder, and the last row is
  // empty.
  const Texts rows = {kept, dir / "gone.txt", folder, link, kept + "/below", locked_file, ""};
  const Texts present = Apply(RowsStillPresent(rows), rows);
  // A file behind a folder without search permission cannot be told gone: it stays (and
  // root finds it anyway).
  EXPECT_EQ(present, (Texts{kept, folder, locked_file}));
  // A link whose target is missing counts as gone.
  EXPECT_TRUE(IsFileGone(link));
  EXPECT_FALSE(IsFileGone(folder));
}

TEST_F(ListCommandsTest, EachListCommandRearrangesTheViewAndKeepsTheSelectedRow) {
  struct Case {
    const char* name;
    void (*command)(FileListView&, const BusyState&);
    Texts rows;
    int selected;
    Texts result;
    int selected_after;
  } cases[] = {
      {"sort", SortRowsByName, {"/c10", "/c9", "/a"}, 2, {"/a", "/c9", "/c10"}, 2},
      {"reverse", ReverseRowOrder, {"/a", "/b", "/c"}, 1, {"/c", "/b", "/a"}, 3},
      {"duplicates", RemoveDuplicateRows, {"/a", "/b", "/a", "/b"}, 2, {"/a", "/b"}, 2},
      // The selected row was a later copy and went: no row stays selected.
      {"duplicates, selected copy", RemoveDuplicateRows, {"/a", "/a"}, 2, {"/a"}, 0},
      {"missing", RemoveMissingFileRows, {"/", "/no/such/file", "/tmp"}, 3, {"/", "/tmp"}, 2},
  };
  // Sort keeps /c9 at row 2. Reverse takes /a from row 1 to row 3. Removing /no/such/file moves
  // /tmp from row 3 to row 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view_.rows().Clear();
    view_.rows().AppendRows(c.rows);
    view_.SelectRow(c.selected);
    c.command(view_, window_);
    EXPECT_EQ(Rows(), c.result);
    EXPECT_EQ(view_.SelectedRow(), c.selected_after);

    // Busy: the list stays as it is.
    view_.rows().Clear();
    view_.rows().AppendRows(c.rows);
    window_.busy = true;
    // With window_ busy the same command must leave the rows exactly as they were.
    c.command(view_, window_);
    // Cleared before the next case, which expects the command to act.
    window_.busy = false;
    EXPECT_EQ(Rows(), c.rows);
  }
}

TEST_F(ListCommandsTest, ACommandThatChangesNothingLeavesTheScrollPosition) {
  std::vector<std::string> many;
  // The numbers 1000 to 1499 all have four digits, so the rows are already in name order and none
  // repeat: both commands find nothing to change.
  for (int i = 0; i < 500; ++i) many.push_back("/r" + std::to_string(1000 + i));
  view_.rows().Clear();
  view_.rows().AppendRows(many);
  view_.EnsureVisible(400);
  const int scrolled = view_.verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  SortRowsByName(view_, window_);
  RemoveDuplicateRows(view_, window_);
  // A command that changes no rows must not scroll the view back.
  EXPECT_EQ(view_.verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(view_.rows().RowCount(), 500);
}

}  // namespace
}  // namespace weftline
