// Stop from the window: joins and imports under way end at their next yield. The stop is asked
// for from inside the event loop, as a menu command or key would.
#include <gtest/gtest.h>

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <filesystem>
#include <map>
#include <set>

#include "filelist/list_drop.h"
#include "shell/list_file_commands.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/list_rows.h"

namespace weftline {
namespace {

using testing::EventProbe;
using testing::GuiTest;
using testing::Rows;

// `count` lines "<prefix><n>", each ending with `end`.
std::string Lines(const std::string& prefix, int count, const std::string& end = "\n") {
  std::string text;
  for (int n = 1; n <= count; ++n) text += prefix + std::to_string(n) + end;
  return text;
}

class StopRunningWorkTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    out_ = root_ / "out";
    std::filesystem::create_directories(out_);
    form_ = LoadForm();
    form_->Text2->setText(QString::fromStdString(out_));
  }

  void AddRow(const std::string& path) { form_->ListView1->rows().AppendRow(path); }
  std::string Joined() const { return testing::ReadBytes(out_ + "/joined.txt"); }
  QString Output() const { return QString::fromStdString(out_ + "/joined.txt"); }
  QString JoinText() const { return form_->StatusLine1->JoinText(); }
  // Notes the status line's join text whenever a box opens.
  void WatchTheStatusAtEachBox() {
    dialogs_.on_message = [this](const ScriptedDialogs::MessageCall& m) {
      status_at_box_ << (m.text + " <- " + JoinText());
    };
  }
  QStringList status_at_box_;
  std::vector<std::string> ListRows() const { return Rows(form_->ListView1->rows()); }
  QString BarText() const { return form_->ProgressBar1->text(); }

  // The texts of the messages shown so far.
  std::vector<QString> Messages() const {
    std::vector<QString> texts;
    for (const auto& m : dialogs_.messages) texts.push_back(m.text);
    return texts;
  }

  // Expects the window at rest after a run: bar, pointer, nothing running.
  void ExpectAtRest() const {
    EXPECT_EQ(form_->ProgressBar1->value(), 0);
    EXPECT_EQ(BarText(), "Progress Bar");
    EXPECT_EQ(form_->MousePointer(), 0);
    EXPECT_FALSE(form_->IsWorkRunning());
    EXPECT_FALSE(form_->IsJoining());
  }

  // A tree of three folders of 40 files each, and its files in import order.
  std::string MakeTree() {
    for (const char* folder : {"tree", "tree/a", "tree/b"}) {
      for (int n = 0; n < 40; ++n) root_.File(std::string(folder) + "/f" + std::to_string(n));
    }
    return root_ / "tree";
  }

  std::string out_;
  std::unique_ptr<Form1> form_;
};

TEST_F(StopRunningWorkTest, AStoppedVerticalJoinKeepsTheWholeFilesAndSaysStopped) {
  WatchTheStatusAtEachBox();
  AddRow(root_.Write("a.txt", Lines("a", 2500)));
  AddRow(root_.Write("b.txt", Lines("b", 3000)));
  AddRow(root_.Write("c.txt", Lines("c", 10)));
  bool running_seen = false;
  {
    EventProbe probe([&] {
      running_seen = running_seen || form_->IsWorkRunning();
      if (BarText() == "Processing string 2000 in file b.txt") form_->StopRunningWork();
    });
    form_->PushButton8->click();
  }
  EXPECT_TRUE(running_seen);
  EXPECT_TRUE(Joined() == Lines("a", 2500, "\r\n")) << Joined().size() << " bytes";
  EXPECT_EQ(Messages(), std::vector<QString>{"Stopped."});
  ExpectAtRest();
  // The status line says what the output holds, before "Stopped." opened.
  const QString held = "Stopped: " + Output() + " holds 1 of 3 files (" +
                       SizeText(static_cast<std::int64_t>(Joined().size())) + ")";
  EXPECT_EQ(JoinText(), held);
  EXPECT_EQ(status_at_box_, QStringList{"Stopped. <- " + held});

  // The stop is forgotten with the run: the next one joins everything.
  form_->PushButton8->click();
  EXPECT_EQ(Joined().size(), Lines("a", 2500, "\r\n").size() + Lines("b", 3000, "\r\n").size() +
                                 Lines("c", 10, "\r\n").size());
  EXPECT_EQ(Messages(), (std::vector<QString>{"Stopped.", "Done."}));
}

TEST_F(StopRunningWorkTest, AStoppedHorizontalJoinWritesNothingWhileReadingAndWholeRowsAfter) {
  AddRow(root_.Write("a.txt", Lines("a", 2500)));
  AddRow(root_.Write("b.txt", Lines("b", 2500)));
  std::string rows;
  for (int n = 1; n <= 2500; ++n)
    rows += "a" + std::to_string(n) + "b" + std::to_string(n) + "\r\n";
  struct Case {
    const char* stop_at;  // the bar text at whose yield the stop comes
    bool some_rows;
  } cases[] = {{"Processing: b.txt", false}, {"Processing string 1000 in file joined.txt", true}};
  form_->Option2->click();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop_at);
    dialogs_.messages.clear();
    {
      EventProbe probe([&] {
        if (BarText() == c.stop_at) form_->StopRunningWork();
      });
      form_->PushButton8->click();
    }
    const std::string joined = Joined();
    if (c.some_rows) {
      // Rows 0 to 1000 at least, each whole: the output is the start of the full result,
      // cut after a row.
      EXPECT_GE(joined.size(), rows.find("a1002b1002"));
      EXPECT_LT(joined.size(), rows.size());
      EXPECT_EQ(rows.compare(0, joined.size(), joined), 0);
      EXPECT_TRUE(joined.ends_with("\r\n"));
      std::int64_t count = 0;
      for (std::size_t at = joined.find("\r\n"); at != std::string::npos;
           at = joined.find("\r\n", at + 2)) {
        ++count;
      }
      EXPECT_EQ(JoinText(), "Stopped: " + Output() + " holds " +
                                QLocale(QLocale::English).toString(count) + " rows (" +
                                SizeText(static_cast<std::int64_t>(joined.size())) + ")");
    } else {
      EXPECT_EQ(joined, "<missing>");
      EXPECT_EQ(JoinText(), "Stopped before writing: " + Output() + " unchanged");
    }
    EXPECT_EQ(Messages(), std::vector<QString>{"Stopped."});
    ExpectAtRest();
  }
}

TEST_F(StopRunningWorkTest, AStoppedAddAllKeepsTheRowsAddedAndSaysNothing) {
  const std::string tree = MakeTree();
  dialogs_.input_answers = {"*"};
  dialogs_.browse_answers = {QString::fromStdString(tree)};
  form_->PushButton3->click();
  const std::vector<std::string> full = ListRows();
  ASSERT_EQ(full.size(), 120u);
  form_->ListView1->rows().Clear();

  dialogs_.input_answers = {"*"};
  dialogs_.browse_answers = {QString::fromStdString(tree)};
  {
    EventProbe probe([&] {
      if (form_->ListView1->rows().RowCount() >= 5) form_->StopRunningWork();
    });
    form_->PushButton3->click();
  }
  const std::vector<std::string> kept = ListRows();
  EXPECT_GE(kept.size(), 5u);
  EXPECT_LT(kept.size(), full.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), full.begin()));
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(form_->MousePointer(), 0);
  EXPECT_FALSE(form_->IsWorkRunning());
}

TEST_F(StopRunningWorkTest, ADropStoppedWhileTheFolderIsWalkedAddsNothingMore) {
  const std::string tree = MakeTree();
  const std::string file = root_.Write("single.txt", "x\n");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tree)),
                QUrl::fromLocalFile(QString::fromStdString(file))});
  {
    EventProbe probe([&] { form_->StopRunningWork(); });
    form_->list_drop().AddDroppedPaths(&data);
  }
  EXPECT_TRUE(ListRows().empty());
  EXPECT_FALSE(form_->IsWorkRunning());
  // Not stopped, the same drop brings everything.
  form_->list_drop().AddDroppedPaths(&data);
  EXPECT_EQ(ListRows().size(), 121u);
}

TEST_F(StopRunningWorkTest, StoppedSamplesAddNothingAndAskNothing) {
  std::filesystem::create_directories(program_.toStdString() + "/Samples");
  for (const char* name : {"one.txt", "two.txt"})
    root_.Write(std::string("program/Samples/") + name, "x");
  form_ = LoadForm();  // stores the sample list of this program folder
  {
    EventProbe probe([&] { form_->StopRunningWork(); });
    form_->PushButton7->click();
  }
  EXPECT_TRUE(ListRows().empty());
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_FALSE(form_->IsWorkRunning());
}

TEST_F(StopRunningWorkTest, StopEndsAnImportStartedInsideARunningJoinAndTheJoinToo) {
  AddRow(root_.Write("a.txt", Lines("a", 3000)));
  const std::string tree = MakeTree();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(tree))});
  bool dropped = false;
  {
    // The drop comes at the join's first yield; the stop once the drop has added rows.
    EventProbe drop([&] {
      if (dropped) return;
      dropped = true;
      form_->list_drop().AddDroppedPaths(&data);
    });
    EventProbe stop([&] {
      if (form_->ListView1->rows().RowCount() > 3) form_->StopRunningWork();
    });
    form_->PushButton8->click();
  }
  EXPECT_TRUE(dropped);
  const int rows = form_->ListView1->rows().RowCount();
  EXPECT_GT(rows, 3);
  EXPECT_LT(rows, 121);
  EXPECT_EQ(Messages(), std::vector<QString>{"Stopped."});
  // Stopped at the step before the old result is deleted: there was none, and none is made.
  EXPECT_EQ(Joined(), "<missing>");
  EXPECT_EQ(JoinText(), "Stopped before writing: " + Output() + " unchanged");
  ExpectAtRest();
}

TEST_F(StopRunningWorkTest, AStopBeforeAnythingIsWrittenLeavesTheOldResultAndSaysSo) {
  root_.Write("out/joined.txt", "the old result\r\n");
  AddRow(root_.Write("a.txt", Lines("a", 10)));
  WatchTheStatusAtEachBox();
  {
    // At the first chance: the yield before the old result is deleted.
    EventProbe probe([&] {
      if (form_->IsWorkRunning()) form_->StopRunningWork();
    });
    form_->PushButton8->click();
  }
  EXPECT_EQ(Joined(), "the old result\r\n");
  const QString unchanged = "Stopped before writing: " + Output() + " unchanged";
  EXPECT_EQ(status_at_box_, QStringList{"Stopped. <- " + unchanged});
}

// The controls that a running join or import would ignore are disabled while it runs and come back
// when it ends; everything else stays enabled. Start Joining waits only for a join: an import
// lets one start.
class ControlsWhileWorkRunsTest : public StopRunningWorkTest {
 protected:
  // Whether each control and command is enabled now, by object name.
  std::map<std::string, bool> Enabled() {
    std::map<std::string, bool> enabled;
    for (const char* name : kButtonsAndOptions) {
      auto* w = form_->findChild<QWidget*>(QLatin1String(name));
      EXPECT_NE(w, nullptr) << name;
      if (w != nullptr) enabled[name] = w->isEnabled();
    }
    for (const char* name : kActions) {
      auto* a = form_->findChild<QAction*>(QLatin1String(name));
      EXPECT_NE(a, nullptr) << name;
      if (a != nullptr) enabled[name] = a->isEnabled();
    }
    // The entry of a saved list in Open Recent List, as the menu shows it now.
    QMenu* recent = form_->findChild<QMenu*>(QStringLiteral("menuOpenRecentList"));
    emit recent->aboutToShow();
    QAction* entry = nullptr;
    for (QAction* a : recent->actions()) {
      if (a->objectName() == "actionRecentList1") entry = a;
    }
    EXPECT_NE(entry, nullptr);
    if (entry != nullptr) enabled["actionRecentList1"] = entry->isEnabled();
    return enabled;
  }

  // The names enabled in `states`, and those that are not.
  static std::pair<std::set<std::string>, std::set<std::string>> Split(
      const std::map<std::string, bool>& states) {
    std::set<std::string> on, off;
    for (const auto& [name, enabled] : states) (enabled ? on : off).insert(name);
    return {on, off};
  }

  static constexpr const char* kButtonsAndOptions[] = {
      "ListView1",   "PushButton1", "PushButton2", "PushButton3", "PushButton4",
      "PushButton5", "PushButton6", "PushButton7", "PushButton8", "Option1",
      "Option2",     "Check1",      "Check2",      "Text2"};
  static constexpr const char* kActions[] = {"actionAddTextFiles",
                                             "actionAddFolder",
                                             "actionLoadSamples",
                                             "actionOpenList",
                                             "actionSaveList",
                                             "actionQuit",
                                             "actionMoveUp",
                                             "actionMoveDown",
                                             "actionRemove",
                                             "actionClearList",
                                             "actionSortByName",
                                             "actionReverseOrder",
                                             "actionRemoveDuplicates",
                                             "actionRemoveMissing",
                                             "actionStartJoining",
                                             "actionStop",
                                             "actionMoreOptions",
                                             "actionOpenOutputFolder",
                                             "actionChooseOutputFolder"};
  // What no running work ever disables.
  static inline const std::set<std::string> kAlwaysOn = {"ListView1",
                                                         "PushButton1",
                                                         "PushButton2",
                                                         "PushButton3",
                                                         "PushButton7",
                                                         "Option1",
                                                         "Option2",
                                                         "Check1",
                                                         "Check2",
                                                         "Text2",
                                                         "actionAddTextFiles",
                                                         "actionAddFolder",
                                                         "actionLoadSamples",
                                                         "actionSaveList",
                                                         "actionQuit",
                                                         "actionMoreOptions",
                                                         "actionOpenOutputFolder",
                                                         "actionChooseOutputFolder",
                                                         "actionStop"};
  // The list's commands, which wait while the pointer is busy, and Open List with its recent
  // lists, which waits for any work.
  static inline const std::set<std::string> kListCommands = {
      "PushButton4",         "PushButton5",
      "PushButton6",         "actionMoveUp",
      "actionMoveDown",      "actionRemove",
      "actionClearList",     "actionSortByName",
      "actionReverseOrder",  "actionRemoveDuplicates",
      "actionRemoveMissing", "actionOpenList",
      "actionRecentList1"};

  void SetUp() override {
    StopRunningWorkTest::SetUp();
    AddRow(root_.Write("a.txt", Lines("a", 2500)));
    AddRow(root_.Write("b.txt", Lines("b", 2500)));
    ASSERT_TRUE(form_->list_files().SaveListTo(QString::fromStdString(root_ / "two.weftlist")));
  }
};

TEST_F(ControlsWhileWorkRunsTest, AJoinDisablesWhatItWouldIgnoreUntilItEnds) {
  const auto before = Split(Enabled());
  std::map<std::string, bool> during;
  {
    EventProbe probe([&] {
      if (during.empty() && BarText() == "Processing: b.txt") during = Enabled();
    });
    form_->PushButton8->click();
  }
  ASSERT_FALSE(during.empty());
  std::set<std::string> off = kListCommands;
  off.insert({"PushButton8", "actionStartJoining"});
  std::set<std::string> on = kAlwaysOn;
  EXPECT_EQ(Split(during).second, off);
  EXPECT_EQ(Split(during).first, on);
  EXPECT_EQ(Messages(), std::vector<QString>{"Done."});
  // Back as before once the join has ended.
  EXPECT_EQ(Split(Enabled()), before);
  EXPECT_TRUE(before.first.count("PushButton8"));
  EXPECT_FALSE(before.first.count("actionStop"));
}

TEST_F(ControlsWhileWorkRunsTest, AnImportDisablesTheListsCommandsButNotStartJoining) {
  const std::string tree = MakeTree();
  const auto before = Split(Enabled());
  dialogs_.input_answers = {"*"};
  dialogs_.browse_answers = {QString::fromStdString(tree)};
  std::map<std::string, bool> during;
  {
    EventProbe probe([&] {
      if (during.empty() && form_->ListView1->rows().RowCount() > 5) during = Enabled();
    });
    form_->PushButton3->click();
  }
  ASSERT_FALSE(during.empty());
  std::set<std::string> on = kAlwaysOn;
  on.insert({"PushButton8", "actionStartJoining"});
  EXPECT_EQ(Split(during).second, kListCommands);
  EXPECT_EQ(Split(during).first, on);
  EXPECT_EQ(ListRows().size(), 122u);
  EXPECT_EQ(Split(Enabled()), before);
}

TEST_F(StopRunningWorkTest, StopDoesNothingWhenNothingRuns) {
  AddRow(root_.Write("a.txt", "a\n"));
  EXPECT_FALSE(form_->IsWorkRunning());
  form_->StopRunningWork();
  form_->PushButton8->click();
  EXPECT_EQ(Joined(), "a\r\n");
  EXPECT_EQ(Messages(), std::vector<QString>{"Done."});
}

}  // namespace
}  // namespace weftline
