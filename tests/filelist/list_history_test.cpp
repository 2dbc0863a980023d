// Undo and redo of the list's rows: every command is one step that goes back and comes again
// exactly, steps nest and merge, and the history keeps changes rather than copies.
#include "filelist/list_history.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <string>
#include <vector>

#include "filelist/file_list_view.h"
#include "filelist/list_commands.h"
#include "filelist/reorder.h"
#include "tests/filelist/busy.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

namespace weftline {
namespace {

using Texts = std::vector<std::string>;

Texts RowsOf(const FileListModel& rows) {
  Texts texts;
  texts.reserve(static_cast<std::size_t>(rows.RowCount()));
  for (int i = 1; i <= rows.RowCount(); ++i) texts.push_back(rows.RowText(i));
  return texts;
}

class ListHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(456, 169);
    view_.show();
  }

  FileListModel& rows() { return view_.rows(); }
  ListHistory& history() { return rows().history(); }

  testing::TempDir dir_;
  FileListView view_;
  testing::Busy window_;
  testing::TestReports reports_;
};

TEST_F(ListHistoryTest, EveryCommandIsOneStepThatUndoTakesBackAndRedoMakesAgain) {
  const std::string present = dir_.File("here/part1.txt");
  // Numbers read by value, a duplicate, files that are gone.
  const Texts start{"/gone/part10.txt", "/gone/part2.txt", present, "/gone/part2.txt",
                    "/gone/a.txt"};
  struct Case {
    const char* step;
    int selected;  // the row selected before the command, 0 for none
    std::function<void()> command;
    int shown_after_undo;  // the row Undo selects
  } cases[] = {
      {"Add", 0,
       [&] {
         rows().AppendRows({"/new/1", "/new/2"});
       },
       0},
      {"Remove", 2, [&] { RemoveSelectedRow(view_, window_); }, 2},
      {"Clear List", 0, [&] { ClearList(view_, window_, reports_); }, 1},
      {"Move Up", 3, [&] { MoveSelectedRowUp(view_, window_, reports_); }, 3},
      {"Move Down", 3, [&] { MoveSelectedRowDown(view_, window_, reports_); }, 3},
      {"Move", 0, [&] { rows().MoveRow(5, 1); }, 5},
      {"Change", 0, [&] { rows().SetRowText(2, "/changed"); }, 2},
      {"Sort by Name", 0, [&] { SortRowsByName(view_, window_); }, 0},
      {"Reverse Order", 0, [&] { ReverseRowOrder(view_, window_); }, 0},
      {"Remove Duplicates", 0, [&] { RemoveDuplicateRows(view_, window_); }, 4},
      {"Remove Missing Files", 0, [&] { RemoveMissingFileRows(view_, window_); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    rows().AppendRows(start);
    if (c.selected != 0) view_.SelectRow(c.selected);
    c.command();
    const Texts after = RowsOf(rows());
    ASSERT_NE(after, start);
    EXPECT_EQ(history().UndoName(), c.step);
    EXPECT_FALSE(history().CanRedo());

    UndoListChange(view_);
    EXPECT_EQ(RowsOf(rows()), start);
    EXPECT_EQ(view_.SelectedRow(), c.shown_after_undo);
    EXPECT_EQ(history().RedoName(), c.step);
    RedoListChange(view_);
    EXPECT_EQ(RowsOf(rows()), after);
    UndoListChange(view_);
    EXPECT_EQ(RowsOf(rows()), start);
    rows().Clear();
  }
}

TEST_F(ListHistoryTest, StepsGoBackInTheReverseOrderAndComeAgainInTheirOrder) {
  rows().AppendRows({"/c", "/a", "/b", "/a"});
  std::vector<Texts> states{RowsOf(rows())};
  const std::vector<std::function<void()>> commands = {
      [&] { SortRowsByName(view_, window_); },      [&] { rows().MoveRow(1, 4); },
      [&] { RemoveDuplicateRows(view_, window_); }, [&] { rows().InsertRow(2, "/z"); },
      [&] { ReverseRowOrder(view_, window_); },     [&] { ClearList(view_, window_, reports_); },
      [&] { rows().AppendRow("/last"); },
  };
  for (const auto& command : commands) {
    command();
    states.push_back(RowsOf(rows()));
  }
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(history().CanUndo()) << i;
    UndoListChange(view_);
    EXPECT_EQ(RowsOf(rows()), states[i - 1]) << i;
  }
  // The rows added first are a step too.
  UndoListChange(view_);
  EXPECT_EQ(rows().RowCount(), 0);
  EXPECT_FALSE(history().CanUndo());
  RedoListChange(view_);
  for (std::size_t i = 1; i < states.size(); ++i) {
    RedoListChange(view_);
    EXPECT_EQ(RowsOf(rows()), states[i]) << i;
  }
  EXPECT_FALSE(history().CanRedo());
}

TEST_F(ListHistoryTest, ANewOrderTakenBackOrMadeAgainKeepsTheSelectedRowSelected) {
  rows().AppendRows({"/c", "/a", "/b"});
  view_.SelectRow(1);
  SortRowsByName(view_, window_);
  ASSERT_EQ(view_.SelectedRow(), 3);
  UndoListChange(view_);
  EXPECT_EQ(RowsOf(rows()), (Texts{"/c", "/a", "/b"}));
  EXPECT_EQ(view_.SelectedRow(), 1);
  RedoListChange(view_);
  EXPECT_EQ(view_.SelectedRow(), 3);
}

TEST_F(ListHistoryTest, StepsNestAndAStepBegunCountsOnlyOnceItEnds) {
  rows().AppendRows({"/a", "/b"});
  QSignalSpy changed(&history(), &ListHistory::changed);
  history().BeginStep("Drop");
  rows().AppendRow("/c");
  // A step begun inside another, as a drop during an import's yield, is part of the outer one.
  history().BeginStep("Inner");
  rows().RemoveRow(1);
  history().EndStep();
  // Nothing can be taken back while a step is under way.
  EXPECT_FALSE(history().CanUndo());
  rows().AppendRows({"/d", "/e"});
  history().EndStep();
  EXPECT_GT(changed.count(), 0);
  EXPECT_EQ(history().UndoName(), "Drop");
  EXPECT_EQ(RowsOf(rows()), (Texts{"/b", "/c", "/d", "/e"}));
  history().Undo();
  EXPECT_EQ(RowsOf(rows()), (Texts{"/a", "/b"}));
  EXPECT_EQ(history().UndoName(), "Add");
}

TEST_F(ListHistoryTest, ANewChangeDropsTheStepsTakenBackButAStepWithoutChangesDoesNot) {
  rows().AppendRows({"/a"});
  rows().AppendRow("/b");
  history().Undo();
  ASSERT_TRUE(history().CanRedo());
  // A command that changed nothing (a cancelled dialog) leaves no step.
  history().BeginStep("Add Text Files");
  history().EndStep();
  EXPECT_TRUE(history().CanRedo());
  EXPECT_EQ(history().UndoName(), "Add");
  rows().AppendRow("/c");
  EXPECT_FALSE(history().CanRedo());
  EXPECT_EQ(RowsOf(rows()), (Texts{"/a", "/c"}));
}

TEST_F(ListHistoryTest, AnImportHandedOverInPiecesIsOneStepThatKeepsNoTexts) {
  rows().AppendRows({"/before1", "/before2"});
  const Texts before = RowsOf(rows());
  const std::size_t held_before = history().HeldBytes();
  {
    const ListHistory::Step step(history(), "Add All Text Files In Folder");
    for (int piece = 0; piece < 1000; ++piece) {
      Texts texts;
      for (int i = 0; i < 100; ++i) {
        texts.push_back("/data/folder-with-a-long-name/file" + std::to_string(piece * 100 + i));
      }
      rows().AppendRows(texts);
    }
  }
  ASSERT_EQ(rows().RowCount(), 100002);
  const Texts after = RowsOf(rows());
  // The rows are in the list; the step knows only where they are.
  EXPECT_LT(history().HeldBytes() - held_before, 1024u);
  EXPECT_EQ(history().UndoName(), "Add All Text Files In Folder");
  history().Undo();
  EXPECT_EQ(RowsOf(rows()), before);
  EXPECT_EQ(history().UndoName(), "Add");
  history().Redo();
  EXPECT_EQ(RowsOf(rows()), after);
}

TEST_F(ListHistoryTest, AHundredStepsOverAHundredThousandRowsStaySmall) {
  FileListModel rows;  // no view: only the history's own size counts here
  ListHistory& history = rows.history();
  Texts texts;
  for (int i = 0; i < 100000; ++i)
    texts.push_back("/data/folder/file" + std::to_string(i) + ".txt");
  rows.AppendRows(texts);
  // One copy of the rows would take this much: a hundred copies, hundreds of MiB.
  std::size_t one_copy = 0;
  for (const std::string& text : texts) one_copy += sizeof(std::string) + text.capacity();

  // 110 steps, the first ten of which fall out: moves, reversals, a few sorts, text changes.
  Texts after_ten;
  std::vector<int> shuffled(100000);
  for (int i = 0; i < 100000; ++i) shuffled[static_cast<std::size_t>(i)] = (i * 7919) % 100000;
  for (int step = 1; step <= 110; ++step) {
    switch (step % 22 == 0 ? -1 : step % 11) {
      case -1:
        rows.KeepRows(shuffled);
        break;
      case 1:
      case 2:
      case 3:
        rows.KeepRows(ReversedRowOrder(RowsOf(rows)));
        break;
      case 4:
        rows.SetRowText(step, "/changed" + std::to_string(step));
        break;
      default:
        rows.MoveRow(step, 100000 - step);
        break;
    }
    if (step == 10) after_ten = RowsOf(rows);
  }
  const Texts last = RowsOf(rows);
  EXPECT_LT(history.HeldBytes(), one_copy / 2) << history.HeldBytes() << " of " << one_copy;

  int undone = 0;
  while (history.CanUndo()) {
    history.Undo();
    ++undone;
  }
  EXPECT_EQ(undone, static_cast<int>(ListHistory::kMaxSteps));
  EXPECT_EQ(RowsOf(rows), after_ten);
  while (history.CanRedo()) history.Redo();
  EXPECT_EQ(RowsOf(rows), last);
}

}  // namespace
}  // namespace weftline
