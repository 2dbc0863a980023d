// Saving the file list, opening it again, the recent lists, and lists dropped or named at start.
#include "shell/list_file_commands.h"

#include <sys/stat.h>

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "filelist/list_drop.h"
#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/list_rows.h"

namespace weftline {
namespace {

using testing::GuiTest;
using testing::Rows;
using Texts = std::vector<std::string>;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ListFileTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form_ = LoadForm();
  }

  void Trigger(const char* action) {
    auto* a = form_->findChild<QAction*>(QLatin1String(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }

  void SetRows(const Texts& rows) {
    form_->ListView1->rows().Clear();
    for (const auto& row : rows) form_->ListView1->rows().AppendRow(row);
  }

  Texts ListRows() const { return Rows(form_->ListView1->rows()); }

  // Saves the list through the menu, the dialog answering `answer`.
  void SaveAs(const std::string& answer) {
    dialogs_.save_file_answers.push_back(QString::fromStdString(answer));
    Trigger("actionSaveList");
  }
  void OpenThroughMenu(const std::string& answer) {
    dialogs_.open_files_answers.push_back({QString::fromStdString(answer)});
    Trigger("actionOpenList");
  }

  // The Open Recent List menu as it shows now: "text|enabled" per entry, "-" for a separator.
  QStringList RecentMenu() {
    QMenu* menu = form_->findChild<QMenu*>("menuOpenRecentList");
    EXPECT_NE(menu, nullptr);
    if (menu == nullptr) return {};
    emit menu->aboutToShow();
    QStringList entries;
    for (const QAction* a : menu->actions()) {
      entries << (a->isSeparator() ? QStringLiteral("-")
                                   : a->text() + (a->isEnabled() ? "|on" : "|off"));
    }
    return entries;
  }

  std::unique_ptr<Form1> form_;
};

TEST_F(ListFileTest, AListSavedAndOpenedAgainHoldsTheSameFilesMissingOnesIncluded) {
  const std::string a = root_.File("logs/a.log"), b = root_.File("logs/b b.log");
  const std::string gone = root_ / "logs/gone.log";
  const std::string relative = "logs/a.log";
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(root_.root())));
  SetRows({b, gone, a, relative, b});
  SaveAs(root_ / "week");
  QDir::setCurrent(before);
  ASSERT_EQ(dialogs_.save_files.size(), 1u);
  EXPECT_EQ(dialogs_.save_files[0].default_suffix, "weftlist");
  EXPECT_EQ(dialogs_.save_files[0].filters.first(), "Weftline Lists (*.weftlist)");
  // Absolute paths, one a line, LF ends, in the list's order; the extension added to the name.
  const std::string list = root_ / "week.weftlist";
  EXPECT_EQ(Contents(list), b + "\n" + gone + "\n" + a + "\n" + a + "\n" + b + "\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "week"));
  EXPECT_EQ(form_->StatusLine1->Note(), "Saved 5 files to week.weftlist");
  EXPECT_TRUE(dialogs_.messages.empty());

  // Opening it replaces the list, as one step that Undo takes back.
  SetRows({"/other"});
  OpenThroughMenu(list);
  EXPECT_EQ(ListRows(), (Texts{b, gone, a, a, b}));
  EXPECT_EQ(form_->StatusLine1->Note(), "Opened week.weftlist: 5 files");
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(form_->ListView1->rows().history().UndoName(), "Open List");
  Trigger("actionUndo");
  EXPECT_EQ(ListRows(), Texts{"/other"});
  Trigger("actionRedo");
  EXPECT_EQ(ListRows(), (Texts{b, gone, a, a, b}));
  // The missing file stays for the join to report, until Remove Missing Files takes it out.
  Trigger("actionRemoveMissing");
  EXPECT_EQ(ListRows(), (Texts{b, a, a, b}));

  // A name typed with an extension of its own is kept; a file that is there is asked about,
  // whether the extension was added or typed.
  SaveAs(root_ / "week.txt");
  EXPECT_TRUE(std::filesystem::exists(root_ / "week.txt"));
  dialogs_.message_answers = {MessageAnswer::kNo, MessageAnswer::kNo};
  SaveAs(root_ / "week");
  SaveAs(list);
  const QString question =
      QString::fromStdString(list) + " already exists.\nDo you want to replace it?";
  EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{question, question}));
  EXPECT_EQ(Contents(list), b + "\n" + gone + "\n" + a + "\n" + a + "\n" + b + "\n");
}

TEST_F(ListFileTest, SavingToALinkAsksAboutTheFileItLeadsToAndReplacesThat) {
  const std::string real = root_.File("shared/week.weftlist", "/old\n");
  const std::string link = root_ / "mine.weftlist";
  std::filesystem::create_symlink("shared/week.weftlist", link);
  SetRows({"/a"});
  dialogs_.message_answers = {MessageAnswer::kNo, MessageAnswer::kYes};
  SaveAs(link);
  EXPECT_EQ(Contents(real), "/old\n");
  SaveAs(link);
  const QString question = QString::fromStdString(link + " is a link to " + real +
                                                  ", which already exists.\nDo you want to "
                                                  "replace " +
                                                  real + "?");
  EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{question, question}));
  EXPECT_EQ(dialogs_.messages[0].title, "Save List");
  EXPECT_EQ(Contents(real), "/a\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(ListFileTest, ALinkThatAnotherUserPlantedInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  const std::string mine = root_.File("home/notes.txt", "the user's own\n");
  const std::string shared = root_.Dir("drop");
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string link = shared + "/today.weftlist";
  ASSERT_EQ(::symlink(mine.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), 65533, 65533), 0);
  SetRows({"/a"});
  SaveAs(link);
  EXPECT_EQ(dialogs_.MessageTexts(),
            QStringList{QString::fromStdString(
                "The list could not be saved to " + link +
                ":\nIs a link that another user made in a shared folder; it is not followed."
                "\n\nChoose another file or folder and save again.")});
  EXPECT_EQ(Contents(mine), "the user's own\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(form_->list_files().RecentLists().isEmpty());
}

TEST_F(ListFileTest, WhatCannotBeSavedOrOpenedIsRefusedWithAMessageNamingItAndTheListStays) {
  // A row that cannot be one line: the save names the row and writes nothing.
  SetRows({"/a", "/b\nc", "/d"});
  SaveAs(root_ / "bad.weftlist");
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].text,
            "The list was not saved: row 2 cannot be kept in a list file, which holds one path a "
            "line, because its path holds a line break:\n/b\\nc\n\nRemove that row (or rename its "
            "file and add it again), then save.");
  EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::kWarning);
  EXPECT_FALSE(std::filesystem::exists(root_ / "bad.weftlist"));

  // A place that cannot take the file.
  dialogs_ = ScriptedDialogs();
  SetRows({"/a"});
  const std::string folder = root_.Dir("box.weftlist");
  SaveAs(folder);
  EXPECT_EQ(dialogs_.MessageTexts(),
            QStringList{QString::fromStdString("The list could not be saved to " + folder +
                                               ":\nIs a directory.\n\nChoose another file or "
                                               "folder and save again.")});

  const std::string fifo = root_ / "pipe.weftlist";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {root_.File("latin1.weftlist", "/a\n/caf\xE9\n"),
       "Not a list of paths: line 2 is not UTF-8 text"},
      {root_.File("nul.weftlist", std::string("/a\0", 3)),
       "Not a list of paths: line 1 holds a NUL byte"},
      {folder, "Is a directory"},
      {fifo, "Is a named pipe, not a list file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    dialogs_ = ScriptedDialogs();
    SetRows({"/kept"});
    const QString step_before = form_->ListView1->rows().history().UndoName();
    OpenThroughMenu(c.path);
    EXPECT_EQ(ListRows(), Texts{"/kept"});
    EXPECT_EQ(form_->ListView1->rows().history().UndoName(), step_before);
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QString::fromStdString("The list " + c.path + " cannot be opened:\n" +
                                                 c.reason +
                                                 ".\n\nA list file holds one path a line, in "
                                                 "UTF-8, as Save List writes it.")});
  }
  EXPECT_TRUE(form_->list_files().RecentLists().isEmpty());

  // While a join or an import runs, the list is not replaced, and nothing is asked.
  const std::string good = root_.File("good.weftlist", "/new\n");
  dialogs_ = ScriptedDialogs();
  form_->SetMousePointer(11);
  OpenThroughMenu(good);
  EXPECT_FALSE(form_->list_files().OpenListFile(QString::fromStdString(good)));
  form_->SetMousePointer(0);
  EXPECT_EQ(ListRows(), Texts{"/kept"});
  EXPECT_TRUE(dialogs_.open_files.empty());
}

TEST_F(ListFileTest, TheRecentListsKeepTheLastEightNewestFirstAndGreyOutMissingOnes) {
  SetRows({"/a"});
  std::vector<std::string> lists;
  for (int i = 1; i <= 10; ++i) {
    lists.push_back(root_ / ("l" + std::to_string(i) + ".weftlist"));
    SaveAs(lists.back());
  }
  // Opening one again brings it to the top, once.
  OpenThroughMenu(lists[5]);
  QStringList expected;
  for (int i : {5, 9, 8, 7, 6, 4, 3, 2}) expected << QString::fromStdString(lists[i]);
  EXPECT_EQ(form_->list_files().RecentLists(), expected);
  EXPECT_EQ(Stored("RecentLists").toString(), expected.join('\n'));

  // The next start offers them; a list since deleted is greyed out until removed.
  std::filesystem::remove(lists[9]);
  form_.reset();
  form_ = LoadForm();
  QStringList menu;
  int n = 0;
  for (const QString& path : expected) {
    ++n;
    menu << QStringLiteral("&%1 %2|%3")
                .arg(n)
                .arg(path, path.endsWith("l10.weftlist") ? "off" : "on");
  }
  menu << "-"
       << "Remove &Missing Lists|on"
       << "&Clear Recent Lists|on";
  EXPECT_EQ(RecentMenu(), menu);

  // Choosing an entry opens that list.
  SetRows({"/x", "/y"});
  Trigger("actionRecentList3");
  EXPECT_EQ(ListRows(), Texts{"/a"});
  EXPECT_EQ(form_->list_files().RecentLists().first(), QString::fromStdString(lists[8]));

  Trigger("actionRemoveMissingLists");
  EXPECT_FALSE(form_->list_files().RecentLists().contains(QString::fromStdString(lists[9])));
  EXPECT_EQ(form_->list_files().RecentLists().size(), 7);

  // A list that goes while the menu is open is named, and taken off.
  RecentMenu();
  std::filesystem::remove(lists[3]);
  const int at = static_cast<int>(
                     form_->list_files().RecentLists().indexOf(QString::fromStdString(lists[3]))) +
                 1;
  Trigger(("actionRecentList" + std::to_string(at)).c_str());
  EXPECT_EQ(dialogs_.MessageTexts(),
            QStringList{QString::fromStdString(
                "The list " + lists[3] +
                " cannot be opened:\nNo such file or directory.\n\nIt has been taken off File → "
                "Open Recent List.")});
  EXPECT_EQ(form_->list_files().RecentLists().size(), 6);

  Trigger("actionClearRecentLists");
  EXPECT_EQ(RecentMenu(), (QStringList{"No Recent Lists|off", "-", "Remove &Missing Lists|off",
                                       "&Clear Recent Lists|off"}));
}

// Save List offers the list saved or opened last; before there is one, files.weftlist beside
// the files added last, or in the home folder.
TEST_F(ListFileTest, SaveListOffersTheLastListOrAFileBesideTheFilesAddedLast) {
  SetRows({"/a"});
  const std::string added = root_.Dir("added");
  const std::string recent = root_ / "lists/week.weftlist";
  root_.Dir("lists");
  const auto offered = [this] {
    Trigger("actionSaveList");
    return dialogs_.save_files.empty() ? QString() : dialogs_.save_files.back().start_path;
  };
  EXPECT_EQ(offered(), QDir::home().filePath("files.weftlist"));
  Store("AddFilesFolder", QString::fromStdString(added));
  form_ = LoadForm();
  SetRows({"/a"});
  EXPECT_EQ(offered(), QString::fromStdString(added + "/files.weftlist"));
  SaveAs(recent);
  EXPECT_EQ(offered(), QString::fromStdString(recent));
  // A list whose folder has gone is offered no more.
  std::filesystem::remove_all(root_ / "lists");
  EXPECT_EQ(offered(), QString::fromStdString(added + "/files.weftlist"));
}

TEST_F(ListFileTest, ADroppedOrNamedListBringsItsRowsWhereItStandsAmongTheOtherPaths) {
  const std::string a = root_.File("a.txt"), b = root_.File("b.txt");
  root_.File("tree/t.txt");
  const std::string list = root_.File("lists/two.weftlist", b + "\n../gone.txt\n\n");
  const Texts from_list = {b, root_ / "gone.txt"};

  // Named at start-up: a relative name, among files and a folder, each at its place.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(root_.root())));
  form_->OpenPaths({"a.txt", "lists/two.weftlist", "tree", "b.txt"});
  QDir::setCurrent(before);
  EXPECT_EQ(ListRows(), (Texts{a, b, root_ / "gone.txt", root_ / "tree/t.txt", b}));
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(form_->list_files().RecentLists(), QStringList{QString::fromStdString(list)});

  // Dropped: added to the rows there are, one step.
  const std::string bad = root_.File("bad.weftlist", "/x\n\xFF\n");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(b)),
                QUrl::fromLocalFile(QString::fromStdString(list)),
                QUrl::fromLocalFile(QString::fromStdString(bad)),
                QUrl::fromLocalFile(QString::fromStdString(a))});
  SetRows({"/before"});
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form_->ListView1->viewport(), &enter);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form_->ListView1->viewport(), &drop);
  EXPECT_EQ(ListRows(), (Texts{"/before", b, b, root_ / "gone.txt", a}));
  // The list that is no list is named once the drop has ended.
  EXPECT_TRUE(dialogs_.messages.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs_.MessageTexts(),
            QStringList{QString::fromStdString(
                "The list " + bad +
                " cannot be opened:\nNot a list of paths: line 2 is not UTF-8 text.\n\nA list file "
                "holds one path a line, in UTF-8, as Save List writes it.")});
  Trigger("actionUndo");
  EXPECT_EQ(ListRows(), Texts{"/before"});

  // A list that adds nothing says why itself: no note of empty folders.
  QMimeData only_bad;
  only_bad.setUrls({QUrl::fromLocalFile(QString::fromStdString(bad))});
  QDragEnterEvent enter_bad(QPoint(20, 20), Qt::CopyAction, &only_bad, Qt::LeftButton,
                            Qt::NoModifier);
  QCoreApplication::sendEvent(form_->ListView1->viewport(), &enter_bad);
  QDropEvent drop_bad(QPointF(20, 20), Qt::CopyAction, &only_bad, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form_->ListView1->viewport(), &drop_bad);
  QCoreApplication::processEvents();
  EXPECT_EQ(ListRows(), Texts{"/before"});
  EXPECT_NE(form_->StatusLine1->Note(), kEmptyDropNote);
  EXPECT_EQ(dialogs_.messages.size(), 2u);
}

}  // namespace
}  // namespace weftline
