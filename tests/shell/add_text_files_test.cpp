#include "shell/add_text_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <filesystem>

#include "tests/shell/gui_fixture.h"
#include "tests/shell/list_rows.h"

namespace weftline {
namespace {

using testing::GuiTest;
using testing::Rows;

class AddTextFilesTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form_ = LoadForm();
  }

  void Choose(const QStringList& paths) {
    dialogs_.open_files_answers = {paths};
    form_->PushButton2->click();
  }

  // Each case's choice, made on an empty list, gives exactly its rows, and nothing is said.
  template <class Cases>
  void ExpectRowsForEach(const Cases& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      form_->ListView1->rows().Clear();
      Choose(c.chosen);
      EXPECT_EQ(Rows(form_->ListView1->rows()), c.rows);
    }
    EXPECT_TRUE(dialogs_.messages.empty());
  }

  std::unique_ptr<Form1> form_;
};

TEST_F(AddTextFilesTest, OpensAMultiSelectionDialogWithTextFilesFirst) {
  Choose({});
  ASSERT_EQ(dialogs_.open_files.size(), 1u);
  EXPECT_EQ(dialogs_.open_files[0].title, "Add File(s) - Hold Ctrl to select multiple files");
  EXPECT_EQ(dialogs_.open_files[0].filters, QStringList({"Text Files (*.txt)", "All Files (*.*)"}));
  EXPECT_TRUE(dialogs_.open_files[0].multi_select);
  // Cancel: nothing added, nothing said.
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 0);
  EXPECT_TRUE(dialogs_.messages.empty());
}

struct ChoiceCase {
  const char* name;
  QStringList chosen;
  std::vector<std::string> rows;
};

TEST_F(AddTextFilesTest, AppendsTheChosenFilesInTheDialogsOrder) {
  const ChoiceCase cases[] = {
      {"one file", {"/srv/data/one.txt"}, {"/srv/data/one.txt"}},
      // One file is taken exactly as the dialog gives it, doubled separator and all.
      {"one file, verbatim", {"/srv//odd name.log"}, {"/srv//odd name.log"}},
      {"three files in one folder",
       {"/srv/data/c.txt", "/srv/data/a.txt", "/srv/data/b.csv"},
       {"/srv/data/c.txt", "/srv/data/a.txt", "/srv/data/b.csv"}},
      // The root's own "/" and the joining "/" make one.
      {"files in the root", {"/a.txt", "/b.txt"}, {"/a.txt", "/b.txt"}},
  };
  ExpectRowsForEach(cases);
}

TEST_F(AddTextFilesTest, AFileAlreadyListedGetsASecondRow) {
  Choose({"/srv/data/a.txt", "/srv/data/b.txt"});
  Choose({"/srv/data/a.txt"});
  EXPECT_EQ(Rows(form_->ListView1->rows()),
            (std::vector<std::string>{"/srv/data/a.txt", "/srv/data/b.txt", "/srv/data/a.txt"}));
}

// `count` names of ten characters in a folder named so that the dialog's answer (folder, then
// a NUL and a name for each file) is `length` characters long.
QStringList SelectionOfLength(int length) {
  constexpr int kCount = 2700;
  const int folder_length = length - kCount * 11;
  const QString folder = "/" + QString(folder_length - 1, QLatin1Char('d'));
  QStringList paths;
  for (int i = 0; i < kCount; ++i) {
    paths << folder + QStringLiteral("/f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
  }
  return paths;
}

TEST_F(AddTextFilesTest, ASelectionPastThirtyThousandCharactersIsRefusedWhole) {
  form_->ListView1->rows().AppendRow("/kept");
  Choose(SelectionOfLength(30001));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].text,
            "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" "
            "button.");
  EXPECT_EQ(dialogs_.messages[0].title, form_->ApplicationTitle());
  EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::kNone);
  EXPECT_EQ(dialogs_.messages[0].buttons, MessageButtons::kOk);
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 1);

  // Exactly at the limit everything fits.
  Choose(SelectionOfLength(30000));
  EXPECT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 2701);
}

TEST_F(AddTextFilesTest, TheLimitCountsTheAnswerOfOneFileToo) {
  Choose({"/" + QString(30000, QLatin1Char('n'))});
  EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 0);
}

TEST_F(AddTextFilesTest, FilesFromSeveralFoldersAreAppendedInTheOrderGiven) {
  // The dialog's recent files and typed paths can name files from any folders.
  const ChoiceCase cases[] = {
      {"two sibling folders",
       {"/srv/b/y.txt", "/srv/a/x.txt", "/srv/b/w.txt"},
       {"/srv/b/y.txt", "/srv/a/x.txt", "/srv/b/w.txt"}},
      {"a folder and one inside it",
       {"/srv/a/x.txt", "/srv/a/deep/er/z.txt", "/srv/a/v.txt"},
       {"/srv/a/x.txt", "/srv/a/deep/er/z.txt", "/srv/a/v.txt"}},
      // A common start of the names is no common folder.
      {"folders sharing a name's start",
       {"/srv/ab/x.txt", "/srv/a/y.txt", "/srv/abc.txt"},
       {"/srv/ab/x.txt", "/srv/a/y.txt", "/srv/abc.txt"}},
      {"nothing in common but the root",
       {"/home/u/a.txt", "/tmp/b.txt", "/c.txt"},
       {"/home/u/a.txt", "/tmp/b.txt", "/c.txt"}},
  };
  ExpectRowsForEach(cases);
}

TEST_F(AddTextFilesTest, RealFilesFromTwoFoldersAreJoinedInTheOrderChosen) {
  const std::string second = root_.Write("notes/b.txt", "from b\n");
  const std::string first = root_.Write("inbox/today/a.txt", "from a\n");
  Choose({QString::fromStdString(second), QString::fromStdString(first)});
  EXPECT_EQ(Rows(form_->ListView1->rows()), (std::vector<std::string>{second, first}));
  form_->Text2->setText(QString::fromStdString(root_.root()) + "/");
  EXPECT_EQ(form_->PushButton8_Click(), JoinOutcome::kDone);
  QFile joined(QString::fromStdString(root_ / "joined.txt"));
  ASSERT_TRUE(joined.open(QIODevice::ReadOnly));
  const QByteArray text = joined.readAll();
  ASSERT_TRUE(text.contains("from a"));
  EXPECT_LT(text.indexOf("from b"), text.indexOf("from a"));
}

TEST_F(AddTextFilesTest, SeveralNamesWithoutAFullPathAreReportedAndNotAdded) {
  Choose({"/srv/a/x.txt", "y.txt"});
  ASSERT_EQ(ErrorReports(), 1);
  EXPECT_TRUE(dialogs_.messages[0].text.contains(
      "in Braidmill2021/08/31.Form1.PushButton2_Click at line 100"));
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 0);
}

TEST_F(AddTextFilesTest, TheLimitCountsFilesFromSeveralFoldersBelowTheirCommonFolder) {
  // Each name is the path below the common folder, here "/srv": "a/" or "b/" and ten more.
  const auto selection = [](int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      paths << QStringLiteral("/srv/%1/f%2.txt").arg(i % 2 ? "b" : "a").arg(i, 5, 10, QChar('0'));
    }
    return paths;
  };
  // "/srv" and 2307 times a NUL and 12 characters: 29,995 characters.
  Choose(selection(2307));
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 2307);
  EXPECT_TRUE(dialogs_.messages.empty());
  Choose(selection(2308));
  EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 2307);
}

TEST_F(AddTextFilesTest, TheDialogOpensWhereTheLastFilesCameFromElseAtHome) {
  const QString folder = QString::fromStdString(root_.Dir("texts/more"));
  const QString file = folder + "/a.txt";
  root_.File("texts/more/a.txt");
  // The first time, the home folder (not the folder the program was started in).
  Choose({file});
  ASSERT_EQ(dialogs_.open_files.size(), 1u);
  EXPECT_EQ(dialogs_.open_files[0].start_folder, QDir::homePath());
  EXPECT_EQ(Stored("AddFilesFolder").toString(), folder);
  // Then where the last choice came from, also after a new start.
  form_ = LoadForm();
  Choose({});
  EXPECT_EQ(dialogs_.open_files[1].start_folder, folder);
  // A cancelled dialog keeps it; a folder that is gone gives way to home again.
  EXPECT_EQ(Stored("AddFilesFolder").toString(), folder);
  std::filesystem::remove_all(root_ / "texts");
  Choose({});
  EXPECT_EQ(dialogs_.open_files[2].start_folder, QDir::homePath());
}

}  // namespace
}  // namespace weftline
