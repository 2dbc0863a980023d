// What a join tells the user when files cannot be joined or the output fails: one report for
// the first file, one list of the others, and a status line that counts only what went in,
// told before the list and before "Done.".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "host/error_report.h"
#include "shell/failure_list_dialog.h"
#include "tests/shell/gui_fixture.h"
#include "tests/support/file_size_limit.h"

namespace weftline {
namespace {

using testing::GuiTest;
using testing::ReadBytes;

class JoinReportsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    out_ = root_.Dir("out");
    form_ = LoadForm();
    form_->Text2->setText(QString::fromStdString(out_));
    // What the status line said when each box opened.
    dialogs_.on_message = [this](const ScriptedDialogs::MessageCall& m) {
      status_at_box_ << (m.text + " <- " + form_->StatusLine1->JoinText());
    };
    dialogs_.on_failure_list = [this](const ScriptedDialogs::FailureListCall& l) {
      status_at_box_ << (l.intro + " <- " + form_->StatusLine1->JoinText());
    };
  }

  // Adds a row for `name`: a file holding `bytes`, or none at all when `bytes` is null.
  std::string Row(const std::string& name, const char* bytes) {
    const std::string path = bytes ? root_.File("in/" + name, bytes) : root_ / ("in/" + name);
    form_->ListView1->rows().AppendRow(path);
    return path;
  }
  QString Output() const { return QString::fromStdString(out_ + "/joined.txt"); }
  QString JoinText() const { return form_->StatusLine1->JoinText(); }

  std::string out_;
  std::unique_ptr<Form1> form_;
  QStringList status_at_box_;
};

TEST_F(JoinReportsTest, FiveMissingFilesGiveOneReportAndOneListOfTheOtherFour) {
  for (const bool horizontal : {false, true}) {
    SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
    form_->ListView1->rows().Clear();
    dialogs_.messages.clear();
    dialogs_.failure_lists.clear();
    status_at_box_.clear();
    form_->StatusLine1->ClearJoin();
    if (horizontal) form_->Option2->click();
    Row("a.txt", "a\r\n");
    const std::string first = Row("gone1.txt", nullptr);
    Row("b.txt", "b\r\n");
    std::vector<std::string> later;
    for (const char* name : {"gone2.txt", "gone3.txt", "gone4.txt"})
      later.push_back(Row(name, nullptr));
    Row("c.txt", "c\r\n");
    later.push_back(Row("gone5.txt", nullptr));

    EXPECT_EQ(form_->PushButton8_Click(), JoinOutcome::kDone);
    EXPECT_EQ(ReadBytes(out_ + "/joined.txt"), horizontal ? "abc\r\n" : "a\r\nb\r\nc\r\n");

    // The first failure is reported as ever: its text, its procedure and its line.
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    const auto& report = dialogs_.messages[0];
    EXPECT_EQ(report.title, "Application Error");
    EXPECT_EQ(report.icon, MessageIcon::kWarning);
    const QString id = horizontal ? procedure::kPushButton8Click : procedure::kJoinFilesFSO;
    EXPECT_TRUE(report.text.startsWith(
        QString::fromStdString("No such file or directory: " + first + "\r\n") + id + "at line "))
        << report.text.toStdString();
    // The others, in one list.
    ASSERT_EQ(dialogs_.failure_lists.size(), 1u);
    const auto& list = dialogs_.failure_lists[0];
    EXPECT_EQ(list.title, form_->ApplicationTitle());
    EXPECT_EQ(list.intro, "4 more files could not be joined:");
    QStringList lines;
    for (const std::string& path : later) {
      lines << QString::fromStdString(path + ": No such file or directory");
    }
    EXPECT_EQ(list.lines, lines);
    EXPECT_EQ(dialogs_.messages[1].text, "Done.");

    // The status line counts what went in, and says so before the list and "Done." open.
    const QString joined = "Joined 3 of 8 files into " + Output() + ": ";
    EXPECT_TRUE(JoinText().startsWith(joined)) << JoinText().toStdString();
    ASSERT_EQ(status_at_box_.size(), 3);
    EXPECT_FALSE(status_at_box_[0].contains(joined)) << status_at_box_[0].toStdString();
    EXPECT_TRUE(status_at_box_[1].startsWith("4 more files could not be joined: <- " + joined));
    EXPECT_TRUE(status_at_box_[2].startsWith("Done. <- " + joined));
  }
}

TEST_F(JoinReportsTest, OneFileThatCannotBeJoinedGivesItsReportAndNoList) {
  Row("a.txt", "a\r\n");
  Row("gone.txt", nullptr);
  Row("b.txt", "b\r\n");
  form_->PushButton8_Click();
  EXPECT_EQ(ErrorReports(), 1);
  EXPECT_TRUE(dialogs_.failure_lists.empty());
  EXPECT_TRUE(JoinText().startsWith("Joined 2 of 3 files into ")) << JoinText().toStdString();

  // All in: the plain count.
  form_->ListView1->rows().RemoveRow(2);
  form_->PushButton8_Click();
  EXPECT_TRUE(JoinText().startsWith("Joined 2 files into ")) << JoinText().toStdString();
  // The next run's list starts afresh: its first failure is boxed again.
  Row("gone.txt", nullptr);
  Row("gone too.txt", nullptr);
  dialogs_.messages.clear();
  form_->PushButton8_Click();
  EXPECT_EQ(ErrorReports(), 1);
  ASSERT_EQ(dialogs_.failure_lists.size(), 1u);
  EXPECT_EQ(dialogs_.failure_lists[0].intro, "1 more file could not be joined:");
}

TEST_F(JoinReportsTest, TheTimeLeavesOutWhatTheBoxesWaitedForTheUser) {
  Row("a.txt", "a\r\n");
  Row("gone1.txt", nullptr);
  Row("gone2.txt", nullptr);
  // The user reads the report and the list for a while each.
  dialogs_.on_message = [](const ScriptedDialogs::MessageCall& m) {
    if (m.title == "Application Error") QTest::qSleep(700);
  };
  dialogs_.on_failure_list = [](const ScriptedDialogs::FailureListCall&) { QTest::qSleep(700); };
  form_->PushButton8_Click();
  ASSERT_EQ(dialogs_.failure_lists.size(), 1u);
  EXPECT_TRUE(QRegularExpression(" in \\d+ ms$").match(JoinText()).hasMatch())
      << JoinText().toStdString();
}

TEST_F(JoinReportsTest, AnOutputThatFailsIsReportedAtOnceAndTheLineSaysWhatItHolds) {
  std::string a;
  for (int n = 0; n < 100; ++n) a += "line " + std::to_string(n) + "\r\n";
  Row("a.txt", a.c_str());
  Row("gone.txt", nullptr);
  Row("b.txt", "b\r\n");
  Row("c.txt", "c\r\n");
  {
    // a.txt fits; b.txt no longer does.
    const testing::FileSizeLimit limit(a.size());
    EXPECT_EQ(form_->PushButton8_Click(), JoinOutcome::kOutputFailed);
  }
  // The missing file's report, then the output's own; no list of one, no "Done.".
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_TRUE(dialogs_.messages[1].text.startsWith("File too large: " + Output() + "\r\n" +
                                                   procedure::kPushButton8Click))
      << dialogs_.messages[1].text.toStdString();
  EXPECT_TRUE(dialogs_.failure_lists.empty());
  EXPECT_EQ(JoinText(), "Not finished: " + Output() + " holds 1 of 4 files (" +
                            SizeText(static_cast<std::int64_t>(a.size())) + ")");
  EXPECT_EQ(ReadBytes(out_ + "/joined.txt"), a);
}

TEST_F(JoinReportsTest, EachFileIsReportedOnceAndOnlyTheJoinsOwnFilesAreGathered) {
  // The window as the engine drives it: a run whose front the join works through, and an
  // import that runs in one of its yields through the window's own pump and reports.
  const std::string output = out_ + "/joined.txt";
  const auto of_file = [](std::string path, std::string reason) {
    return FailureParts{FailureKind::kOther, {}, std::move(reason), std::move(path)};
  };
  WindowJoinRun run(form_->join_run_parts(), output, 5);
  const JoinFront join = run.front();
  // Before the join's work begins (its checks) a report is shown at once.
  join.reports.ShowFailure("report of a check", of_file("/in/x.txt", "Permission denied"));
  join.pump.WorkBegins();
  join.reports.ShowFailure("report a", of_file("/in/a.txt", "Permission denied"));
  join.reports.ShowFailure("report b", of_file("/in/b.txt", "No such file or directory"));
  // A file that fails again (both passes of a horizontal join) is one file.
  join.reports.ShowFailure("report b again", of_file("/in/b.txt", "Input/output error"));
  join.reports.ShowFailure("report a again", of_file("/in/a.txt", "Input/output error"));
  // The import's failures are its own; the output's report ends the run at once.
  form_->work().WorkBegins();
  EXPECT_TRUE(form_->work().IsWorkRunning());
  form_->boxes().ShowFailure("report of the import", of_file("/tree/x", "Permission denied"));
  form_->work().WorkEnds();
  // A file to join that names the output is one of the join's files all the same.
  join.reports.ShowFailure(
      "report of an input",
      {FailureKind::kInputIsOutput, {}, "The file to join is the output file", output});
  FailureParts full{
      FailureKind::kSystem, {ENOSPC, std::system_category()}, "No space left on device", output};
  full.of_output = true;
  join.reports.ShowFailure("report of the output", full);
  join.reports.ShowFailure("report c", of_file("/in/c.txt", "Is a directory"));
  join.pump.WorkEnds();
  EXPECT_FALSE(form_->work().IsWorkRunning());
  EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{"report of a check", "report a",
                                                  "report of the import", "report of the output"}));
  EXPECT_TRUE(dialogs_.failure_lists.empty());
  JoinTally tally;
  tally.end = JoinTally::End::kOutputFailed;
  tally.files = 5;
  tally.files_in = 1;
  join.messages.JoinEnded(tally);
  run.End();
  ASSERT_EQ(dialogs_.failure_lists.size(), 1u);
  EXPECT_EQ(dialogs_.failure_lists[0].intro, "3 more files could not be joined:");
  EXPECT_EQ(dialogs_.failure_lists[0].lines,
            (QStringList{"/in/b.txt: No such file or directory",
                         QString::fromStdString(output) + ": The file to join is the output file",
                         "/in/c.txt: Is a directory"}));
  EXPECT_EQ(JoinText(), "Not finished: " + Output() + " holds 1 of 5 files (0 bytes)");
  // After its work has ended, and outside a join, every failure has its box, as before.
  join.reports.ShowFailure("report of the end", of_file("/in/y.txt", "Permission denied"));
  form_->boxes().ShowFailure("report d", of_file("/in/d.txt", "Permission denied"));
  form_->boxes().ShowFailure("report e", of_file("/in/e.txt", "Permission denied"));
  EXPECT_EQ(dialogs_.messages.size(), 7u);
  EXPECT_EQ(dialogs_.failure_lists.size(), 1u);
}

TEST(FailureListDialogTest, ShowsTheLinesReadOnlyAndSelectableAndCopiesThem) {
  const QStringList lines{"/data/a b.txt: No such file or directory",
                          "/data/c.txt: Permission denied"};
  FailureListDialog dialog("Weftline", "2 more files could not be joined:", lines);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Weftline");
  EXPECT_EQ(dialog.findChild<QLabel*>("failureIntro")->text(), "2 more files could not be joined:");
  auto* text = dialog.findChild<QPlainTextEdit*>("failureLines");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(text->toPlainText(), lines.join('\n'));
  QApplication::clipboard()->clear();
  dialog.findChild<QPushButton*>("copyButton")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), lines.join('\n'));
  // The button copies; it does not close the box.
  EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
}  // namespace weftline
