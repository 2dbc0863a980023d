// The menu bar, the list's right-click menu and their keys: every command reaches the handler
// its button runs, under the same busy rules.
#include "shell/menus.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <functional>

#include "filelist/file_list_view.h"
#include "shell/add_all_command.h"
#include "shell/add_text_files.h"
#include "shell/form1.h"
#include "shell/sample_files_command.h"
#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "weftline_config.h"

namespace weftline::testing {
namespace {

using Texts = std::vector<std::string>;

class MenusTest : public GuiTest {
 protected:
  // The base fixture's SetUp runs before the window is loaded, so the window is built over
  // whatever that fixture prepares; each test gets a fresh window.
  void SetUp() override {
    GuiTest::SetUp();
    form_ = LoadForm();
  }

  // Looks the action up by object name among the window's children; a name that is not found
  // records a failure naming it, and the null pointer is still returned.
  QAction* Action(const char* name) {
    auto* action = form_->findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }

  // Row positions run from 1 to RowCount inclusive, so three rows are read at positions 1, 2 and
  // 3.
  Texts Rows() const {
    Texts rows;
    for (int i = 1; i <= form_->ListView1->rows().RowCount(); ++i)
      rows.push_back(form_->ListView1->rows().RowText(i));
    return rows;
  }

  // Clears before appending, so rows from an earlier case never carry over; selected 0 leaves the
  // selection alone, and positions are 1-based, so SelectRow(2) on {"/a", "/b", "/c"} selects
  // "/b".
  void SetRows(const Texts& rows, int selected = 0) {
    form_->ListView1->rows().Clear();
    form_->ListView1->rows().AppendRows(rows);
    if (selected != 0) form_->ListView1->SelectRow(selected);
  }

  // Shows the window and makes it the active one, as keys need.
  void ShowActive() {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  // One window per test, owned by the fixture and destroyed with it.
  std::unique_ptr<Form1> form_;
};

// The entries of a menu, "-" for a separator, each with its key: "Add Text Files…|Ctrl+O".
QStringList Entries(const QMenu* menu) {
  QStringList entries;
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      entries << QStringLiteral("-");
      continue;
    }
    // Ampersands are mnemonic markers and are dropped, so "U&ndo" compares as "Undo".
    QString entry = QString(a->text()).remove(QLatin1Char('&'));
    // PortableText names keys as "Ctrl+O" and not with native symbols, so the expected strings are
    // the same on every platform.
    const QString keys = a->shortcut().toString(QKeySequence::PortableText);
    if (!keys.isEmpty()) entry += QLatin1Char('|') + keys;
    entries << entry;
  }
  return entries;
}

// Compares each menu in full, in order and with its separators, so any added, moved or renamed
// entry fails here.
TEST_F(MenusTest, TheMenusHoldTheirCommandsWithTheirKeys) {
  QStringList titles;
  for (const QAction* a : form_->MenuBar->actions()) titles << QString(a->text()).remove('&');
  EXPECT_EQ(titles, (QStringList{"File", "List", "Join", "Help"}));
  EXPECT_EQ(Entries(form_->findChild<QMenu*>("menuFile")),
            (QStringList{"Add Text Files…|Ctrl+O", "Add All Text Files In Folder…|Ctrl+Shift+O",
                         "Load Sample/Example Files", "-", "Open List…|Ctrl+Shift+L",
                         "Open Recent List", "Save List…|Ctrl+S", "-", "Quit|Ctrl+Q"}));
  EXPECT_EQ(Entries(form_->findChild<QMenu*>("menuList")),
            (QStringList{"Undo|Ctrl+Z", "Redo|Ctrl+Shift+Z", "-", "Move Up|Ctrl+Up",
                         "Move Down|Ctrl+Down", "Remove|Del", "Clear List", "-", "Sort by Name",
                         "Reverse Order", "Remove Duplicates", "Remove Missing Files"}));
  EXPECT_EQ(
      Entries(form_->findChild<QMenu*>("menuJoin")),
      (QStringList{"Start Joining|Ctrl+Return", "Stop|Esc", "-", "Preview…|Ctrl+P", "More Options…",
                   "-", "Open Output Folder", "Open Joined File", "Choose Output Folder…"}));
  EXPECT_EQ(Entries(form_->findChild<QMenu*>("menuHelp")), (QStringList{"About Weftline"}));
  // The keypad's Enter starts a join too.
  EXPECT_TRUE(Action("actionStartJoining")->shortcuts().contains(QKeySequence("Ctrl+Enter")));
}

// The client area is 536 by 674 and starts right under the bar; with a bar 20 high, for example,
// it spans y 20 to 694 and the status line sits below that.
TEST_F(MenusTest, TheMenuBarSitsAboveTheControlsAndTheWindowGrowsByItAndTheStatusLine) {
  const int top = form_->MenuBar->height();
  ASSERT_GT(top, 0);
  // The bar sits at the top left corner and spans the full width of the window.
  EXPECT_EQ(form_->MenuBar->geometry(), QRect(0, 0, 536, top));
  EXPECT_EQ(form_->ClientArea(), QRect(0, top, 536, 674));
  // The last control keeps its place in the area below the bar, and its margin below it.
  const auto in_window = [this](const QWidget* w) {
    return QRect(w->mapTo(form_.get(), QPoint(0, 0)), w->size());
  };
  // The progress bar sits 639 below the client area's top and is 27 high, so it ends at 666 and
  // leaves the same 8 pixel margin above 674 as it has on its left.
  EXPECT_EQ(in_window(form_->ProgressBar1), QRect(8, top + 639, 520, 27));
  const QRect status = in_window(form_->StatusLine1);
  // The status line starts exactly where the client area ends, under every control.
  EXPECT_EQ(status.top(), top + 674);
  EXPECT_EQ(status.width(), 536);
  EXPECT_GE(status.height(), form_->StatusLine1->fontMetrics().height());
  // The window's height is the bar, then the client area, then the status line: top + 674 + status
  // height.
  EXPECT_EQ(form_->size(), QSize(536, top + 674 + status.height()));
}

// Each case sets its own rows and selection, triggers one action and checks the effect through the
// scripted dialogs, the exit count or the rows.
TEST_F(MenusTest, EveryCommandReachesItsHandler) {
  QDir().mkpath(desktop_ + "/out");
  form_->Text2->setText(desktop_ + "/out");
  struct Case {
    const char* action;
    Texts rows;
    int selected;
    std::function<void()> check;
  };
  // The missing path is never created and the present one is, so Remove Missing Files has exactly
  // one row to drop.
  const std::string missing = (root_ / "gone.txt");
  const std::string present = root_.File("here.txt");
  const Case cases[] = {
      {"actionAddTextFiles",
       {},
       0,
       [&] {
         ASSERT_EQ(dialogs_.open_files.size(), 1u);
         EXPECT_EQ(dialogs_.open_files[0].title, kAddFilesTitle);
       }},
      {"actionAddFolder",
       {},
       0,
       [&] {
         ASSERT_EQ(dialogs_.inputs.size(), 1u);
         EXPECT_EQ(dialogs_.inputs[0].prompt, kExtensionPrompt);
       }},
      {"actionLoadSamples",
       {},
       0,
       [&] { EXPECT_EQ(dialogs_.MessageTexts(), QStringList{kOpenSampleFolderQuestion}); }},
      {"actionQuit", {}, 0, [&] { EXPECT_EQ(exits_, 1); }},
      {"actionMoveUp",
       {"/a", "/b", "/c"},
       2,
       [&] {
         // With "/b" selected at row 2, Move Up swaps it with row 1, and the selection follows it
         // to row 1.
         EXPECT_EQ(Rows(), (Texts{"/b", "/a", "/c"}));
         EXPECT_EQ(form_->ListView1->SelectedRow(), 1);
       }},
      {"actionMoveDown",
       {"/a", "/b", "/c"},
       2,
       [&] {
         EXPECT_EQ(Rows(), (Texts{"/a", "/c", "/b"}));
       }},
      {"actionRemove",
       {"/a", "/b", "/c"},
       2,
       [&] {
         EXPECT_EQ(Rows(), (Texts{"/a", "/c"}));
       }},
      {"actionClearList", {"/a", "/b"}, 0, [&] { EXPECT_EQ(Rows(), Texts{}); }},
      {"actionSortByName",
       {"/f10", "/f9", "/f1"},
       0,
       [&] {
         // The sort compares the numbers in the names as numbers: plain text order would put
         // "/f10" before "/f9".
         EXPECT_EQ(Rows(), (Texts{"/f1", "/f9", "/f10"}));
       }},
      {"actionReverseOrder",
       {"/a", "/b", "/c"},
       0,
       [&] {
         EXPECT_EQ(Rows(), (Texts{"/c", "/b", "/a"}));
       }},
      {"actionRemoveDuplicates",
       {"/a", "/b", "/a"},
       0,
       [&] {
         // From "/a", "/b", "/a" the first "/a" is kept, so the first appearance of each path
         // stays in place.
         EXPECT_EQ(Rows(), (Texts{"/a", "/b"}));
       }},
      {"actionRemoveMissing", {missing, present}, 0, [&] { EXPECT_EQ(Rows(), Texts{present}); }},
      {"actionStartJoining",
       {},
       0,
       [&] { EXPECT_EQ(dialogs_.MessageTexts(), QStringList{"No files added."}); }},
      {"actionOpenOutputFolder",
       {},
       0,
       [&] { EXPECT_EQ(dialogs_.opened_paths, std::vector<QString>{desktop_ + "/out"}); }},
      {"actionOpenJoinedFile",
       {},
       0,
       [&] {
         EXPECT_TRUE(dialogs_.opened_paths.empty());
         // The joined file's path is the output folder plus "/joined.txt"; since it does not
         // exist, nothing is opened and the user is told.
         EXPECT_EQ(dialogs_.MessageTexts(),
                   QStringList{"There is no joined file yet:\n" + desktop_ + "/out/joined.txt"});
       }},
      {"actionChooseOutputFolder", {}, 0, [&] { EXPECT_EQ(dialogs_.browses.size(), 1u); }},
      {"actionMoreOptions", {}, 0, [&] { EXPECT_EQ(dialogs_.more_options_shown.size(), 1u); }},
      {"actionAbout",
       {},
       0,
       [&] {
         ASSERT_EQ(dialogs_.messages.size(), 1u);
         EXPECT_EQ(dialogs_.messages[0].title, "About Weftline");
       }},
  };
  // dialogs_ and exits_ are reset for each case, so a check sees only the effects of its own
  // trigger.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    dialogs_ = ScriptedDialogs();
    exits_ = 0;
    SetRows(c.rows, c.selected);
    Action(c.action)->trigger();
    c.check();
  }
}

// Each key is sent with the focus on a text box or on the list, to show that these shortcuts act
// wherever the focus is in the active window.
TEST_F(MenusTest, KeysReachTheirCommands) {
  ShowActive();
  struct Case {
    QWidget* focus;
    QKeySequence keys;
    std::function<void()> check;
  };
  // Ctrl+Return and Ctrl+Enter both start a join; with an empty list the join only reports "No
  // files added.", which shows the command was reached.
  const Case cases[] = {
      {form_->Text2, QKeySequence("Ctrl+O"), [&] { EXPECT_EQ(dialogs_.open_files.size(), 1u); }},
      {form_->Text2, QKeySequence("Ctrl+Shift+O"), [&] { EXPECT_EQ(dialogs_.inputs.size(), 1u); }},
      {form_->Text2, QKeySequence("Ctrl+Return"),
       [&] { EXPECT_EQ(dialogs_.MessageTexts(), QStringList{"No files added."}); }},
      {form_->ListView1, QKeySequence("Ctrl+Enter"),
       [&] { EXPECT_EQ(dialogs_.MessageTexts(), QStringList{"No files added."}); }},
      {form_->Text2, QKeySequence("Ctrl+Shift+L"),
       [&] {
         ASSERT_EQ(dialogs_.open_files.size(), 1u);
         EXPECT_EQ(dialogs_.open_files[0].title, "Open List");
       }},
      {form_->ListView1, QKeySequence("Ctrl+S"),
       [&] {
         EXPECT_EQ(dialogs_.MessageTexts(),
                   QStringList{"The list is empty: add files to it before saving it."});
       }},
      // Last: quitting hides the window.
      {form_->ListView1, QKeySequence("Ctrl+Q"), [&] { EXPECT_EQ(exits_, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.toString().toStdString());
    dialogs_ = ScriptedDialogs();
    exits_ = 0;
    // The focus is set before the keys so that each key goes to the widget the case names.
    c.focus->setFocus();
    QTest::keySequence(c.focus, c.keys);
    c.check();
  }
}

// Move Up, Move Down and Remove are widget shortcuts of the list, so they act only while the list
// has the focus.
TEST_F(MenusTest, TheListsKeysActOnlyWhileTheListHasTheFocus) {
  ShowActive();
  SetRows({"/a", "/b", "/c"}, 2);
  form_->ListView1->setFocus();
  QTest::keySequence(form_->ListView1, QKeySequence("Ctrl+Up"));
  EXPECT_EQ(Rows(), (Texts{"/b", "/a", "/c"}));
  QTest::keySequence(form_->ListView1, QKeySequence("Ctrl+Down"));
  // After Ctrl+Up the order is b, a, c with "/b" selected at row 1; the first Ctrl+Down gives a,
  // b, c and the second gives a, c, b.
  QTest::keySequence(form_->ListView1, QKeySequence("Ctrl+Down"));
  EXPECT_EQ(Rows(), (Texts{"/a", "/c", "/b"}));
  // Delete removes the selected row, "/b", which now sits at row 3.
  QTest::keyClick(form_->ListView1, Qt::Key_Delete);
  EXPECT_EQ(Rows(), (Texts{"/a", "/c"}));

  // In a text box the same keys are the box's own.
  SetRows({"/a", "/b", "/c"}, 2);
  form_->Text2->setText("xyz");
  form_->Text2->setFocus();
  form_->Text2->setCursorPosition(0);
  // With the cursor at 0, Delete removes the "x" from "xyz", and the two Ctrl+arrow keys only move
  // within the box, so the rows stay as they were.
  QTest::keyClick(form_->Text2, Qt::Key_Delete);
  QTest::keySequence(form_->Text2, QKeySequence("Ctrl+Up"));
  QTest::keySequence(form_->Text2, QKeySequence("Ctrl+Down"));
  EXPECT_EQ(form_->Text2->text(), "yz");
  EXPECT_EQ(Rows(), (Texts{"/a", "/b", "/c"}));
}

// The busy pointer is what marks the window as busy here; no join or import needs to run.
TEST_F(MenusTest, WhileBusyEveryListCommandDoesNothingAndTheAddingCommandsStillRun) {
  const std::string present = root_.File("here.txt");
  // The rows are chosen so that each list command would change them if it ran: a duplicate, a
  // missing file, an unsorted order and a selected row 2.
  const Texts rows = {"/b", "/a", "/b", root_ / "gone", present};
  SetRows(rows, 2);
  form_->SetMousePointer(WindowPointer::kBusy);
  for (const char* name :
       {"actionMoveUp", "actionMoveDown", "actionRemove", "actionClearList", "actionSortByName",
        "actionReverseOrder", "actionRemoveDuplicates", "actionRemoveMissing"}) {
    SCOPED_TRACE(name);
    Action(name)->trigger();
    // The rows are compared with the full original after every command, so a command that changed
    // them would show at once.
    EXPECT_EQ(Rows(), rows);
  }
  Action("actionAddTextFiles")->trigger();
  EXPECT_EQ(dialogs_.open_files.size(), 1u);
  // Once the pointer is back to default, the same list command works again and "/a" sorts to the
  // front.
  form_->SetMousePointer(WindowPointer::kDefault);
  Action("actionSortByName")->trigger();
  EXPECT_EQ(Rows().front(), "/a");
}

// The Stop entry's enabled state follows the busy pointer and the join, and it is checked before,
// during and after both.
TEST_F(MenusTest, StopIsEnabledOnlyWhileAJoinOrAnImportRuns) {
  QAction* stop = Action("actionStop");
  EXPECT_FALSE(stop->isEnabled());
  // The folder import shows the hourglass for its run.
  form_->SetMousePointer(WindowPointer::kBusy);
  EXPECT_TRUE(stop->isEnabled());
  form_->SetMousePointer(WindowPointer::kDefault);
  EXPECT_FALSE(stop->isEnabled());

  const std::string out = root_.Dir("out");
  form_->Text2->setText(QString::fromStdString(out));
  Texts files;
  for (int i = 0; i < 3; ++i) files.push_back(root_.File("f" + std::to_string(i), "x\r\n"));
  SetRows(files, 1);
  std::vector<bool> enabled_during;
  bool commands_tried = false;
  {
    // The probe runs while the join processes events; it records Stop's state only while a join is
    // in progress, and tries the list commands once, at the first moment the window reports itself
    // busy.
    EventProbe probe([&] {
      if (!form_->IsJoining()) return;
      enabled_during.push_back(stop->isEnabled());
      if (!form_->IsBusy() || commands_tried) return;
      commands_tried = true;
      // The list commands wait for the join like Clear List does.
      for (const char* name : {"actionRemove", "actionClearList", "actionReverseOrder",
                               "actionMoveDown", "actionRemoveMissing"}) {
        Action(name)->trigger();
      }
      // Stop is wired to the window's stop.
      stop->trigger();
    });
    // Triggering Stop inside the probe is what makes the join end as stopped and not done.
    EXPECT_EQ(form_->PushButton8_Click(), JoinOutcome::kStopped);
  }
  ASSERT_TRUE(commands_tried);
  ASSERT_FALSE(enabled_during.empty());
  EXPECT_EQ(std::count(enabled_during.begin(), enabled_during.end(), false), 0);
  // The list commands triggered during the join left the rows exactly as they were set.
  EXPECT_EQ(Rows(), files);
  EXPECT_FALSE(stop->isEnabled());
}

TEST_F(MenusTest, TheListsRightClickMenuOffersTheListCommands) {
  form_->show();
  SetRows({"/a", "/b"});
  // index takes a 0-based row, unlike RowText and SelectRow: index(1) is "/b", as the final check
  // confirms.
  const QPoint on_second = form_->ListView1->visualRect(form_->ListView1->rows().index(1)).center();
  // The right-button press comes first, on the same point, so the row under it is the one the
  // menu's commands act on.
  QTest::mousePress(form_->ListView1->viewport(), Qt::RightButton, {}, on_second);
  // The context menu event is sent directly, so the test does not depend on the platform turning
  // the press into one.
  QContextMenuEvent event(QContextMenuEvent::Mouse, on_second,
                          form_->ListView1->viewport()->mapToGlobal(on_second));
  QApplication::sendEvent(form_->ListView1->viewport(), &event);
  QMenu* menu = form_->ListView1->contextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Entries(menu), (QStringList{"Move Up|Ctrl+Up", "Move Down|Ctrl+Down", "Remove|Del", "-",
                                        "Clear List", "-", "Sort by Name", "Reverse Order",
                                        "Remove Duplicates", "Remove Missing Files"}));
  // The same commands as the List menu's: Remove takes out the row clicked.
  menu->actions()[2]->trigger();
  // The menu is hidden by hand, as triggering an action directly does not close it.
  menu->hide();
  EXPECT_EQ(Rows(), Texts{"/a"});
}

// Each case sets the output folder, whether the joined file exists and whether the desktop manages
// to open a path, then checks what was opened and what the user was told.
TEST_F(MenusTest, TheDesktopOpensTheOutputFolderAndTheJoinedFileOrTheUserIsTold) {
  const QString out = QString::fromStdString(root_.Dir("out"));
  const QString joined = out + "/joined.txt";
  struct Case {
    const char* name;
    QString folder;
    bool create_joined;
    bool desktop_answers;
    const char* action;
    std::vector<QString> opened;
    QStringList messages;
  } cases[] = {
      {"folder", out, false, true, "actionOpenOutputFolder", {out}, {}},
      {"file", out, true, true, "actionOpenJoinedFile", {joined}, {}},
      {"folder gone",
       out + "/nope",
       false,
       true,
       "actionOpenOutputFolder",
       {},
       {"The output folder does not exist:\n" + out + "/nope"}},
      {"no folder", "", false, true, "actionOpenJoinedFile", {}, {"No output folder is chosen."}},
      {"desktop fails on the folder",
       out,
       false,
       false,
       "actionOpenOutputFolder",
       {out},
       {"No program could be started to show this folder. Open it by hand in your file "
        "manager:\n" +
        out}},
      {"desktop fails on the file",
       out + "/",
       true,
       false,
       "actionOpenJoinedFile",
       {joined},
       {"No program could be started to open this file. Open it by hand in a text editor:\n" +
        joined}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_ = ScriptedDialogs();
    // The single scripted answer decides whether the desktop's attempt to open the path succeeds.
    dialogs_.open_path_answers = {c.desktop_answers};
    // The joined file is removed before each case, so one made by an earlier case never carries
    // over.
    QFile::remove(joined);
    if (c.create_joined) root_.File("out/joined.txt", "x");
    // The "desktop fails on the file" case gives the folder with a trailing slash and still
    // expects a single slash before joined.txt.
    form_->Text2->setText(c.folder);
    Action(c.action)->trigger();
    // A path the desktop fails to open is still recorded as tried, as the two failing cases
    // expect.
    EXPECT_EQ(dialogs_.opened_paths, c.opened);
    EXPECT_EQ(dialogs_.MessageTexts(), c.messages);
    // Every message in these cases carries the application's title and a warning icon.
    for (const auto& m : dialogs_.messages) {
      EXPECT_EQ(m.title, form_->ApplicationTitle());
      EXPECT_EQ(m.icon, MessageIcon::kWarning);
    }
  }
}

TEST_F(MenusTest, AboutNamesTheVersionTheLicenceAndTheSettingsFile) {
  Action("actionAbout")->trigger();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  const QString text = dialogs_.messages[0].text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("Weftline ") + config::kVersion + "\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Licence: MIT")) << text.toStdString();
  // The text ends with the settings file's path under the configuration folder, after a line
  // break.
  EXPECT_TRUE(text.endsWith("\n" + config_ + "/Tarnwick.ini")) << text.toStdString();
  EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::kInformation);
}

// Records what the menus ask of the window.
class RecordedActions : public MenuActions {
 public:
  // Records each command in the order it arrives, so a test can check that one trigger ran exactly
  // one command.
  void RunCommand(MenuCommand command) override { commands.push_back(command); }
  // Clears the menu before adding its one entry, so filling it again never piles up entries; fills
  // counts the calls.
  void FillRecentLists(QMenu& menu) override {
    ++fills;
    menu.clear();
    menu.addAction(QStringLiteral("/lists/week.weftlist"));
  }
  std::vector<MenuCommand> commands;
  int fills = 0;
};

// Builds the menus over a plain widget and a list, with no main window, and checks each entry's
// wiring through the recorded actions.
TEST(MenusOfAnyWindowTest, EachEntryRunsItsOwnCommandThroughTheActions) {
  // No main window: a plain widget and a list, the commands recorded.
  QWidget window;
  // The list is parented to the window, which deletes it; the test does not delete it itself.
  auto* list = new FileListView(&window);
  RecordedActions recorded;
  WindowActions a;
  // BuildMenus fills a with the actions it creates and parents the bar to the window.
  QMenuBar* bar = BuildMenus(window, *list, recorded, a);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parent(), &window);
  // The recent lists are there before the menu first opens.
  EXPECT_EQ(recorded.fills, 1);
  EXPECT_EQ(a.recent_lists->actions().size(), 1);
  using C = MenuCommand;
  const std::pair<QAction*, MenuCommand> entries[] = {
      {a.add_text_files, C::kAddTextFiles},
      {a.add_folder, C::kAddFolder},
      {a.load_samples, C::kLoadSamples},
      {a.open_list, C::kOpenList},
      {a.save_list, C::kSaveList},
      {a.quit, C::kQuit},
      {a.undo, C::kUndo},
      {a.redo, C::kRedo},
      {a.move_up, C::kMoveUp},
      {a.move_down, C::kMoveDown},
      {a.remove, C::kRemove},
      {a.clear_list, C::kClearList},
      {a.sort_by_name, C::kSortByName},
      {a.reverse_order, C::kReverseOrder},
      {a.remove_duplicates, C::kRemoveDuplicates},
      {a.remove_missing, C::kRemoveMissing},
      {a.start_joining, C::kStartJoining},
      {a.stop, C::kStop},
      {a.preview, C::kPreview},
      {a.more_options, C::kMoreOptions},
      {a.open_output_folder, C::kOpenOutputFolder},
      {a.open_joined_file, C::kOpenJoinedFile},
      {a.choose_output_folder, C::kChooseOutputFolder},
      {a.about, C::kAbout},
  };
  for (const auto& [action, command] : entries) {
    ASSERT_NE(action, nullptr);
    SCOPED_TRACE(action->objectName().toStdString());
    recorded.commands.clear();
    // Stop, Undo and Redo wait for something to do: the window enables them.
    action->setEnabled(true);
    action->trigger();
    EXPECT_EQ(recorded.commands, std::vector<MenuCommand>{command});
  }
  // The row commands' keys belong to the list, whose right-click menu offers them.
  for (QAction* action : {a.move_up, a.move_down, a.remove}) {
    EXPECT_TRUE(list->actions().contains(action)) << action->objectName().toStdString();
    EXPECT_EQ(action->shortcutContext(), Qt::WidgetShortcut);
  }
  // Opening the recent lists fills them anew.
  emit a.recent_lists->aboutToShow();
  EXPECT_EQ(recorded.fills, 2);
}

}  // namespace
}  // namespace weftline::testing
