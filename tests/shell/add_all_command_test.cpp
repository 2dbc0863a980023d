#include "shell/add_all_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "shell/status_line.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/list_rows.h"

namespace weftline {
namespace {

using testing::EventProbe;
using testing::ExpectGroups;
using testing::GuiTest;
using testing::Rows;

class AddAllCommandTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // tree/            a.txt  notes.log  ~skip.txt  .lock.txt (writable hidden: skipped)
    // tree/sub/        b.txt  README
    // tree/sub/deep/   c.TXT
    tree_ = root_ / "tree";
    std::filesystem::create_directories(tree_ + "/sub/deep");
    for (const char* name : {"tree/a.txt", "tree/notes.log", "tree/~skip.txt", "tree/.lock.txt",
                             "tree/sub/b.txt", "tree/sub/README", "tree/sub/deep/c.TXT"}) {
      root_.Write(name, "x\r\n");
    }
    form_ = LoadForm();
  }

  // Answers the two questions of the command and presses its button.
  void AddAll(const QString& extension, const QString& folder) {
    dialogs_.input_answers = {extension};
    dialogs_.browse_answers = {folder};
    form_->PushButton3->click();
  }

  QString Tree() const { return QString::fromStdString(tree_); }

  std::string tree_;
  std::unique_ptr<Form1> form_;
};

struct ExtensionCase {
  const char* extension;
  std::vector<std::vector<std::string>> groups;  // relative to the tree, one group per folder
};

TEST_F(AddAllCommandTest, AddsTheTreesFilesOfTheExtensionInWalkOrder) {
  const ExtensionCase cases[] = {
      {"txt", {{"a.txt"}, {"sub/b.txt"}, {"sub/deep/c.TXT"}}},
      // The extension matches regardless of letter case, and is stored as typed.
      {"TXT", {{"a.txt"}, {"sub/b.txt"}, {"sub/deep/c.TXT"}}},
      // Every file, names without a dot included; "~" names and the writable dot-file never.
      {"*", {{"a.txt", "notes.log"}, {"sub/b.txt", "sub/README"}, {"sub/deep/c.TXT"}}},
      {"log", {{"notes.log"}}},
      {"doc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    form_->ListView1->rows().Clear();
    AddAll(c.extension, Tree());
    std::vector<std::vector<std::string>> expected;
    for (const auto& group : c.groups) {
      expected.emplace_back();
      for (const auto& name : group) expected.back().push_back(tree_ + "/" + name);
    }
    ExpectGroups(Rows(form_->ListView1->rows()), expected);
    EXPECT_EQ(Stored("Extension").toString(), c.extension);
    EXPECT_EQ(Stored("LastFolder").toString(), Tree());
    EXPECT_EQ(form_->MousePointer(), 0);
  }
  // Nothing is said at the end, not even when nothing was found.
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(AddAllCommandTest, KeepsReadOnlyDotFilesAndInnerTildesThroughTheTree) {
  // mixed/          a.txt  ~temp.txt  x~y.txt  .writable.txt  .readonly.txt (0444)  b.log  c.TXT
  // mixed/deeper/   d.txt
  for (const char* name : {"a.txt", "~temp.txt", "x~y.txt", ".writable.txt", ".readonly.txt",
                           "b.log", "c.TXT", "deeper/d.txt"}) {
    root_.File(std::string("mixed/") + name);
  }
  ::chmod((root_ / "mixed/.readonly.txt").c_str(), 0444);
  const std::string m = root_ / "mixed/";
  const struct {
    const char* extension;
    std::vector<std::string> rows;  // sorted
  } cases[] = {
      {"txt", {m + ".readonly.txt", m + "a.txt", m + "c.TXT", m + "deeper/d.txt", m + "x~y.txt"}},
      {"TXT", {m + ".readonly.txt", m + "a.txt", m + "c.TXT", m + "deeper/d.txt", m + "x~y.txt"}},
      {"*",
       {m + ".readonly.txt", m + "a.txt", m + "b.log", m + "c.TXT", m + "deeper/d.txt",
        m + "x~y.txt"}},
      {"doc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    form_->ListView1->rows().Clear();
    AddAll(c.extension, QString::fromStdString(root_ / "mixed"));
    std::vector<std::string> rows = Rows(form_->ListView1->rows());
    // The deeper folder's file comes after the folder's own.
    if (!rows.empty()) {
      EXPECT_EQ(rows.back(), m + "deeper/d.txt");
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.rows);
  }
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(AddAllCommandTest, TheExtensionIsMatchedWithoutBlanksAroundItOrALeadingDot) {
  for (const char* name : {"R/a.txt", "R/b.log", "R/deeper/c.TXT"}) root_.File(name);
  // Typed as file dialogs spell a type, it is the pattern itself.
  for (const char* typed : {" .txt ", "txt\t", ".TXT", "*.txt", " *.TXT"}) {
    SCOPED_TRACE(typed);
    form_->ListView1->rows().Clear();
    AddAll(typed, QString::fromStdString(root_ / "R"));
    EXPECT_EQ(Rows(form_->ListView1->rows()),
              (std::vector<std::string>{root_ / "R/a.txt", root_ / "R/deeper/c.TXT"}));
    EXPECT_EQ(Stored("Extension").toString(), typed);
  }
}

TEST_F(AddAllCommandTest, SaysOnTheStatusLineWhatTheImportLeftOutAndWhy) {
  // Names that are not text cannot be rows; links out of the folder chosen are not followed.
  const std::string chosen = root_ / "chosen";
  root_.Write("chosen/ok \x01?.txt", "x");  // a control and "?" are ordinary characters
  root_.Write("chosen/latin1 caf\xE9.txt", "x");
  root_.Write("chosen/sub\xFF/inner.txt", "x");
  root_.Write("outside/secret.txt", "x");
  ASSERT_EQ(::symlink("../outside/secret.txt", (chosen + "/secret.txt").c_str()), 0);
  ASSERT_EQ(::symlink("../outside", (chosen + "/elsewhere").c_str()), 0);
  ASSERT_EQ(::symlink("ok \x01?.txt", (chosen + "/again.txt").c_str()), 0);
  AddAll("txt", QString::fromStdString(chosen));
  EXPECT_EQ(Rows(form_->ListView1->rows()),
            (std::vector<std::string>{chosen + "/again.txt", chosen + "/ok \x01?.txt"}));
  const QString note = "Left out 2 files whose names are not UTF-8 under " +
                       QString::fromStdString(chosen) + "; left out 2 links that lead outside " +
                       QString::fromStdString(chosen);
  EXPECT_EQ(form_->StatusLine1->ImportNote(), note);
  EXPECT_TRUE(form_->StatusLine1->FullText().contains(note));
  EXPECT_TRUE(dialogs_.messages.empty());
  // The next import says what it left out, here nothing; a cancelled one is no import.
  AddAll("txt", Tree());
  EXPECT_EQ(form_->StatusLine1->ImportNote(), "");
  AddAll("txt", QString::fromStdString(chosen));
  AddAll("txt", QString());
  EXPECT_EQ(form_->StatusLine1->ImportNote(), note);
}

TEST_F(AddAllCommandTest, AddsEachFoldersFilesAndSubFoldersInNaturalNameOrder) {
  const std::string book = root_ / "book";
  // Made in an order of their own, so the directory's order shows through if nothing sorts.
  for (const char* name :
       {"chapter10.txt", "chapter2.txt", "Chapter1.txt", "chapter12.txt", "Appendix.txt",
        "part10/x.txt", "Part2/b.txt", "Part2/A.txt", "part1/z.txt", "notes.log"}) {
    std::filesystem::create_directories(std::filesystem::path(book + "/" + name).parent_path());
    root_.Write(std::string("book/") + name, "x\r\n");
  }
  // Typed with a dot and a blank: kept as typed, matched as "txt".
  AddAll(" .txt", QString::fromStdString(book));
  std::vector<std::string> expected;
  for (const char* name :
       {"Appendix.txt", "Chapter1.txt", "chapter2.txt", "chapter10.txt", "chapter12.txt",
        "part1/z.txt", "Part2/A.txt", "Part2/b.txt", "part10/x.txt"}) {
    expected.push_back(book + "/" + name);
  }
  EXPECT_EQ(Rows(form_->ListView1->rows()), expected);
  EXPECT_EQ(Stored("Extension").toString(), " .txt");
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(AddAllCommandTest, TheImportYieldsWhileTheWindowStaysBusy) {
  const std::string many = root_ / "many";
  std::filesystem::create_directories(many);
  for (int i = 0; i < 40; ++i) root_.Write("many/f" + std::to_string(i) + ".txt", "x\r\n");
  // Rows seen while the command runs: some, not all, means the import itself let events run.
  std::vector<int> busy_counts;
  bool clicked = false;
  EventProbe probe([&] {
    const int n = form_->ListView1->rows().RowCount();
    if (form_->MousePointer() != 11) return;
    busy_counts.push_back(n);
    if (n > 1 && !clicked) {
      clicked = true;
      form_->PushButton6->click();  // Clear List: does nothing while busy
    }
  });
  AddAll("txt", QString::fromStdString(many));
  ASSERT_TRUE(clicked) << "the import never let events run";
  EXPECT_NE(
      std::find_if(busy_counts.begin(), busy_counts.end(), [](int n) { return n > 0 && n < 40; }),
      busy_counts.end());
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 40);
  EXPECT_EQ(form_->MousePointer(), 0);
}

TEST_F(AddAllCommandTest, AsksForTheExtensionAndTheFolderWithTheirTextsAndLastAnswers) {
  AddAll("log", Tree());
  AddAll(QString(), QString());
  ASSERT_EQ(dialogs_.inputs.size(), 2u);
  EXPECT_EQ(dialogs_.inputs[0].prompt,
            "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all "
            "doc files, etc.)");
  EXPECT_EQ(dialogs_.inputs[0].title, form_->ApplicationTitle());
  EXPECT_EQ(dialogs_.inputs[0].default_text, "txt");
  EXPECT_EQ(dialogs_.inputs[1].default_text, "log");
  ASSERT_EQ(dialogs_.browses.size(), 1u);
  EXPECT_EQ(dialogs_.browses[0].title, "Please select folder:");
  EXPECT_EQ(dialogs_.browses[0].start_folder, "");

  Store("LastFolder", "/srv/earlier");
  AddAll("txt", QString());
  ASSERT_EQ(dialogs_.browses.size(), 2u);
  EXPECT_EQ(dialogs_.browses[1].start_folder, "/srv/earlier");
}

TEST_F(AddAllCommandTest, CancelAtEitherQuestionAddsNothing) {
  form_->ListView1->rows().AppendRow("/kept");

  // Cancel (or an emptied answer) at the extension: nothing is written, no folder is asked.
  AddAll(QString(), Tree());
  EXPECT_TRUE(dialogs_.browses.empty());
  EXPECT_FALSE(Stored("Extension").isValid());
  EXPECT_FALSE(Stored("LastFolder").isValid());

  // Cancel in the browser: the extension is kept, the last folder stays what it was.
  Store("LastFolder", "/srv/earlier");
  AddAll("log", QString());
  EXPECT_EQ(Stored("Extension").toString(), "log");
  EXPECT_EQ(Stored("LastFolder").toString(), "/srv/earlier");

  EXPECT_EQ(Rows(form_->ListView1->rows()), std::vector<std::string>{"/kept"});
  EXPECT_EQ(form_->MousePointer(), 0);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(AddAllCommandTest, RunningTwiceAddsTheFilesAgain) {
  AddAll("txt", Tree());
  AddAll("txt", Tree());
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 6);
  EXPECT_EQ(form_->ListView1->rows().RowText(4), form_->ListView1->rows().RowText(1));
}

TEST_F(AddAllCommandTest, TheWindowIsBusyDuringTheWalkSoClearListWaits) {
  std::vector<int> pointers;
  int clicks = 0;
  EventProbe probe([&] {
    pointers.push_back(form_->MousePointer());
    if (form_->MousePointer() == 11 && clicks++ == 0) form_->PushButton6->click();
  });
  form_->ListView1->rows().AppendRow("/kept");
  AddAll("txt", Tree());
  ASSERT_GT(clicks, 0) << "the walk never let events run";
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 4);
  EXPECT_EQ(form_->ListView1->rows().RowText(1), "/kept");
  EXPECT_EQ(form_->MousePointer(), 0);
}

TEST_F(AddAllCommandTest, FailuresAreReportedAndTheFilesStillAdded) {
  // The settings file cannot be written: both records fail, the import runs all the same.
  QFile::remove(config_ + "/Tarnwick.ini");
  ASSERT_TRUE(QDir().mkpath(config_ + "/Tarnwick.ini"));
  AddAll("txt", Tree());
  ASSERT_EQ(ErrorReports(), 2);
  EXPECT_TRUE(dialogs_.messages[0].text.contains(
      "in Braidmill2021/08/31.Form1.PushButton3_Click at line 106"));
  EXPECT_TRUE(dialogs_.messages[1].text.contains("at line 114"));
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 3);
  EXPECT_EQ(form_->MousePointer(), 0);
}

TEST_F(AddAllCommandTest, AnImportThatFindsNothingSaysSoOnTheStatusLine) {
  std::filesystem::create_directories(root_ / "empty");
  const QString empty = QString::fromStdString(root_ / "empty");
  struct Case {
    const char* extension;
    QString folder;
    QString note;
  } cases[] = {
      {"csv", Tree(), "No files ending in .csv in " + Tree()},
      {" .doc ", Tree(), "No files ending in .doc in " + Tree()},
      {"*", empty, "No files in " + empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    AddAll(c.extension, c.folder);
    EXPECT_EQ(form_->ListView1->rows().RowCount(), 0);
    EXPECT_EQ(form_->StatusLine1->Note(), c.note);
    EXPECT_TRUE(form_->StatusLine1->text().endsWith("   |   " + c.note))
        << form_->StatusLine1->text().toStdString();
    EXPECT_TRUE(dialogs_.messages.empty());
  }
  // An import that adds rows says nothing more, and the note goes with the change.
  AddAll("txt", Tree());
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 3);
  EXPECT_EQ(form_->StatusLine1->Note(), "");
}

TEST_F(AddAllCommandTest, WithCompressedFilesReadALogsCompressedFormsMatchTheExtensionToo) {
  for (const char* name : {"tree/logs/app.log", "tree/logs/app.log.gz", "tree/logs/app.log.1.gz",
                           "tree/logs/db.log.XZ", "tree/logs/x.gz", "tree/logs/app.gz.log"})
    root_.Write(name, "x\n");
  const struct {
    bool decompress;
    std::vector<std::vector<std::string>> groups;
  } cases[] = {
      {false, {{"notes.log"}, {"logs/app.gz.log", "logs/app.log"}}},
      // Natural order of the whole names; a rotated app.log.1.gz is no .log file.
      {true,
       {{"notes.log"}, {"logs/app.gz.log", "logs/app.log", "logs/app.log.gz", "logs/db.log.XZ"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decompress);
    JoinOptions options;
    options.decompress = c.decompress;
    SettingsStore().WriteJoinOptions(options);
    form_ = LoadForm();
    AddAll("log", Tree());
    std::vector<std::vector<std::string>> expected;
    for (const auto& group : c.groups) {
      expected.emplace_back();
      for (const auto& name : group) expected.back().push_back(tree_ + "/" + name);
    }
    ExpectGroups(Rows(form_->ListView1->rows()), expected);
  }
}

}  // namespace
}  // namespace weftline
