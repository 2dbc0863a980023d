/*
 * Drives the window's Start Joining handler, PushButton8_Click, through a fixture that writes
 * input files under a temporary root, sets the output folder to root/out and reads back
 * out/joined.txt. The tests cover refusals and their single message box, the bar value, bar text
 * and mouse pointer seen during a join, the joined bytes for vertical and horizontal joins, and
 * that a second click or list edits made mid-join are ignored while adding rows still works.
 * EventProbe callbacks, guarded by IsJoining or IsBusy, observe the window and act on it while a
 * join is under way. A last test checks that closing the idle window ends the event loop with code
 * 0.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/shell/gui_fixture.h"

namespace weftline {
namespace {

using testing::EventProbe;
using testing::GuiTest;

// Reads in binary so "\r\n" line ends compare exactly as written; a file that cannot be opened
// yields an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class StartJoiningWindowTest : public GuiTest {
 protected:
  // The base SetUp runs first so root_ exists. The out folder is created before Text2 points at
  // it, so each test starts with a valid output folder.
  void SetUp() override {
    GuiTest::SetUp();
    out_ = root_ / "out";
    QDir().mkpath(QString::fromStdString(out_));
    form_ = LoadForm();
    form_->Text2->setText(QString::fromStdString(out_));
  }

  // Writes input file `name` and appends it to the list.
  std::string AddFile(const std::string& name, const std::string& bytes) {
    const std::string path = root_.Write(name, bytes);
    form_->ListView1->rows().AppendRow(path);
    return path;
  }

  std::string Joined() { return ReadAll(out_ + "/joined.txt"); }

  std::string out_;
  std::unique_ptr<Form1> form_;
};

struct RefusalCase {
  bool with_row;
  const char* folder;  // relative to the test's root, or absolute
  const char* message;
};

// "a-file" is written as a plain file, so its case checks a path that exists but is not a folder.
TEST_F(StartJoiningWindowTest, RefusalsShowTheirMessageAndTouchNothing) {
  root_.Write("a-file", "x");
  const RefusalCase cases[] = {
      {false, "out", "No files added."},
      {true, "", "Folder does not exist. Please select another folder."},
      {true, "missing", "Folder does not exist. Please select another folder."},
      {true, "a-file", "Folder does not exist. Please select another folder."},
  };
  // The old contents let each refusal show it left joined.txt untouched.
  root_.Write("out/joined.txt", "old");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    form_->ListView1->rows().Clear();
    if (c.with_row) AddFile("in.txt", "line\r\n");
    // An empty folder string sets an empty Text2, not the root itself.
    form_->Text2->setText(*c.folder ? QString::fromStdString(root_ / c.folder) : QString());
    dialogs_.messages.clear();
    EXPECT_EQ(form_->PushButton8_Click(), JoinOutcome::kRefused);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text, c.message);
    EXPECT_EQ(dialogs_.messages[0].title, "Weftline");
    EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::kNone);
    EXPECT_EQ(dialogs_.messages[0].buttons, MessageButtons::kOk);
    EXPECT_FALSE(form_->IsJoining());
    EXPECT_EQ(form_->MousePointer(), 0);
    EXPECT_EQ(Joined(), "old");
  }
}

// A snapshot of the bar value, bar text and mouse pointer. The defaulted == lets repeats be
// dropped and whole vectors be compared, and PrintTo makes gtest print a mismatch readably.
struct Sample {
  int value;
  QString text;
  int pointer;
  bool operator==(const Sample&) const = default;
};

void PrintTo(const Sample& s, std::ostream* os) {
  *os << "{" << s.value << ", \"" << s.text.toStdString() << "\", " << s.pointer << "}";
}

TEST_F(StartJoiningWindowTest, ProgressShowsEachFileThenRestsAndDoneFollows) {
  for (int files : {1, 4}) {
    SCOPED_TRACE(files);
    form_->ListView1->rows().Clear();
    dialogs_.messages.clear();
    std::vector<Sample> expected;
    for (int i = 1; i <= files; ++i) {
      const std::string name = "f" + std::to_string(i) + "-100%.txt";
      AddFile(name, "line " + std::to_string(i) + "\r\n");
      // The expected value is i*100/files: with 4 files it is 25, 50, 75, 100; with 1 file it is
      // 100. The pointer shows 11 throughout the join.
      expected.push_back({i * 100 / files, QString::fromStdString("Processing: " + name), 11});
    }
    std::vector<Sample> seen;
    {
      EventProbe probe([&] {
        // Samples are taken only while joining and after the bar leaves 0, and a sample equal to
        // the last one is skipped, so seen holds one entry per distinct state.
        if (!form_->IsJoining() || form_->ProgressBar1->value() == 0) return;
        const Sample s{form_->ProgressBar1->value(), form_->ProgressBar1->text(),
                       form_->MousePointer()};
        if (seen.empty() || !(seen.back() == s)) seen.push_back(s);
      });
      EXPECT_EQ(form_->PushButton8_Click(), JoinOutcome::kDone);
    }
    EXPECT_EQ(seen, expected);
    // Once the join ends, the bar is back at 0 with "Progress Bar", the pointer at 0, and "Done."
    // is the last message.
    EXPECT_EQ(form_->ProgressBar1->value(), 0);
    EXPECT_EQ(form_->ProgressBar1->text(), "Progress Bar");
    EXPECT_EQ(form_->MousePointer(), 0);
    ASSERT_FALSE(dialogs_.messages.empty());
    EXPECT_EQ(dialogs_.messages.back().text, "Done.");
  }
}

TEST_F(StartJoiningWindowTest, VerticalJoinReadsRowsInListOrderWithDuplicates) {
  const std::string a = AddFile("a.txt", "one\r\n");
  AddFile("b.txt", "two\r\n");
  form_->ListView1->rows().AppendRow(a);
  form_->PushButton8_Click();
  // a.txt's row appears twice, so its bytes are written twice, in row order.
  EXPECT_EQ(Joined(), "one\r\ntwo\r\none\r\n");
  EXPECT_EQ(ErrorReports(), 0);
}

TEST_F(StartJoiningWindowTest, HorizontalJoinUsesTheSelectedSeparator) {
  AddFile("a.txt", "a1\r\na2\r\n");
  AddFile("b.txt", "b1\r\n");
  // This selects the horizontal join. Each expected result joins the files' first lines with the
  // separator and leaves a2 alone, since b.txt has one line.
  QTest::mouseClick(form_->Option2, Qt::LeftButton);
  form_->Text1->setText(" <-> ");
  const std::pair<QRadioButton*, std::string> cases[] = {
      {form_->Option3, "a1b1\r\na2\r\n"},      {form_->Option4, "a1 b1\r\na2\r\n"},
      {form_->Option5, "a1,b1\r\na2\r\n"},     {form_->Option7, "a1\tb1\r\na2\r\n"},
      {form_->Option6, "a1 <-> b1\r\na2\r\n"},
  };
  for (const auto& [option, joined] : cases) {
    // Each join overwrites joined.txt, so Joined() reads only the latest result.
    option->setChecked(true);
    form_->PushButton8_Click();
    EXPECT_EQ(Joined(), joined) << option->objectName().toStdString();
  }
}

TEST_F(StartJoiningWindowTest, ASecondClickDuringAJoinIsIgnored) {
  for (int i = 0; i < 3; ++i) AddFile("f" + std::to_string(i), "x\r\n");
  std::vector<JoinOutcome> inner;
  {
    EventProbe probe([&] {
      // The inner.empty() guard makes the nested click happen once. It must return kAlreadyRunning
      // and add no message, leaving one "Done." and three rows in the file.
      if (form_->IsBusy() && inner.empty()) inner.push_back(form_->PushButton8_Click());
    });
    EXPECT_EQ(form_->PushButton8_Click(), JoinOutcome::kDone);
  }
  EXPECT_EQ(inner, std::vector<JoinOutcome>{JoinOutcome::kAlreadyRunning});
  EXPECT_EQ(dialogs_.MessageTexts(), QStringList{"Done."});
  EXPECT_EQ(Joined(), "x\r\nx\r\nx\r\n");
}

TEST_F(StartJoiningWindowTest, WhileBusyRemovalAndClearingDoNothingButAddingWorks) {
  for (int i = 0; i < 3; ++i) AddFile("f" + std::to_string(i), std::to_string(i) + "\r\n");
  const std::string late = root_.Write("late", "late\r\n");
  bool acted = false;
  {
    EventProbe probe([&] {
      // Once the loop has taken its row count (the first file's progress is shown).
      if (!form_->IsBusy() || form_->ProgressBar1->value() == 0 || acted) return;
      // Set before acting so the actions below are made only once.
      acted = true;
      // Deleting, Shift+Delete, double-clicking the first row and Clear List are each tried while
      // busy. Only appending the late row takes effect, so 4 rows remain.
      form_->ListView1->SelectRow(1);
      QTest::keyClick(form_->ListView1, Qt::Key_Delete);
      QTest::keyClick(form_->ListView1, Qt::Key_Delete, Qt::ShiftModifier);
      const QRect first = form_->ListView1->visualRect(form_->ListView1->model()->index(0, 0));
      QTest::mouseDClick(form_->ListView1->viewport(), Qt::LeftButton, {}, first.center());
      form_->PushButton6->click();
      form_->ListView1->rows().AppendRow(late);
    });
    form_->PushButton8_Click();
  }
  ASSERT_TRUE(acted);
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 4);
  // The join took the rows it counted at its start.
  EXPECT_EQ(Joined(), "0\r\n1\r\n2\r\n");
  // Idle again: Clear List works.
  form_->PushButton6->click();
  EXPECT_EQ(form_->ListView1->rows().RowCount(), 0);
}

TEST_F(StartJoiningWindowTest, AFileThatCannotBeReadIsReportedAndDoneStillFollows) {
  AddFile("a.txt", "a\r\n");
  form_->ListView1->rows().AppendRow(root_ / "missing.txt");
  form_->PushButton8_Click();
  // The missing row gives at least one error report. The first message is that report and the last
  // is still "Done.".
  ASSERT_GE(ErrorReports(), 1);
  const auto& report = dialogs_.messages.front();
  EXPECT_EQ(report.title, "Application Error");
  EXPECT_EQ(report.icon, MessageIcon::kWarning);
  EXPECT_EQ(dialogs_.messages.back().text, "Done.");
  EXPECT_FALSE(form_->IsJoining());
}

}  // namespace
}  // namespace weftline

namespace weftline {
namespace {

using ProgramEndTest = testing::GuiTest;

TEST_F(ProgramEndTest, ClosingTheIdleWindowLeavesTheEventLoop) {
  Form1 form(dialogs_, program_);
  form.show();
  bool quit = false;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
  QTimer::singleShot(0, &form, [&] { form.close(); });
  // A safety net, owned by the window so that it ends with this test: left pending, it would
  // end the application's event loops in a later test, and every box after it with them.
  QTimer::singleShot(5000, &form, [] { QCoreApplication::exit(7); });
  // exec() returns 0 when closing the window ends the loop; a return of 7 would mean the safety
  // timer fired first.
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(quit);
  // Closing an idle window asks nothing and shows no box.
  EXPECT_TRUE(dialogs_.messages.empty());
}

}  // namespace
}  // namespace weftline
