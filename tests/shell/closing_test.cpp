// Closing the window, Quit and the stop signals during a join or an import: the work stops as
// Stop stops it (whole files or rows kept), nothing is asked, and then the program ends. The
// process-level cases run the window in a child process, as the program runs it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/end_by_signal.h"
#include "shell/closing_signals.h"
#include "shell/qt_dialogs.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/list_rows.h"

namespace weftline {
namespace {

using testing::EventProbe;
using testing::GuiTest;
using testing::ReadBytes;

// `count` lines "<prefix><n>", each ending with `end`.
std::string Lines(const std::string& prefix, int count, const std::string& end = "\n") {
  std::string text;
  for (int n = 1; n <= count; ++n) text += prefix + std::to_string(n) + end;
  return text;
}

// A folder shared by a test and the child process it starts: the child runs the test's body
// again, and finds the folder its parent made through the environment instead of making its
// own, so the parent can look at what the child left and removes it at the end.
class SharedFolder {
 public:
  static constexpr char kVariable[] = "WEFTLINE_CLOSING_TEST_FOLDER";

  SharedFolder() {
    if (const char* inherited = std::getenv(kVariable)) {
      root_ = inherited;
    } else {
      own_ = std::make_unique<testing::TempDir>();
      root_ = own_->root();
      ::setenv(kVariable, root_.c_str(), 1);
    }
  }
  ~SharedFolder() {
    if (own_) ::unsetenv(kVariable);
  }

  std::string operator/(const std::string& relative) const { return root_ + "/" + relative; }
  std::string Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(*this / relative).parent_path());
    std::ofstream(*this / relative, std::ios::binary) << bytes;
    return *this / relative;
  }

 private:
  std::unique_ptr<testing::TempDir> own_;
  std::string root_;
};

// A long vertical join of three files into `folder`/out, in the window the program shows.
struct LongJoin {
  explicit LongJoin(const SharedFolder& folder)
      : out(folder / "out"),
        a(folder.Write("in/a.txt", Lines("a", 2500))),
        b(folder.Write("in/b.txt", Lines("b", 3000))),
        c(folder.Write("in/c.txt", Lines("c", 10))) {
    std::filesystem::create_directories(out);
  }
  // Puts the files in the list of `form` and starts the join once the event loop runs.
  void StartIn(Form1& form) const {
    form.SetYieldInterval(std::chrono::nanoseconds(0));
    form.Text2->setText(QString::fromStdString(out));
    for (const std::string& path : {a, b, c}) form.ListView1->rows().AppendRow(path);
    form.show();
    QTimer::singleShot(0, &form, [&form] { form.PushButton8->click(); });
  }
  // True while the join is in the middle of b.txt.
  static bool InTheMiddleOfB(const Form1& form) {
    return form.ProgressBar1->text() == "Processing string 2000 in file b.txt";
  }
  std::string Joined() const { return ReadBytes(out + "/joined.txt"); }
  // Only a.txt, whole: b.txt was cut back out.
  static std::string WholeFilesOnly() { return Lines("a", 2500, "\r\n"); }

  std::string out, a, b, c;
};

// Points the settings of a child process into `folder`.
void KeepSettingsIn(const SharedFolder& folder) {
  const QString config = QString::fromStdString(folder / "config");
  qputenv("XDG_CONFIG_HOME", config.toUtf8());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

TEST(ClosingProcessTest, ClosingTheWindowDuringALongJoinKeepsWholeFilesAndThenEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SharedFolder folder;
  const LongJoin join(folder);
  EXPECT_EXIT(
      {
        KeepSettingsIn(folder);
        ScriptedDialogs dialogs;
        Form1 form(dialogs, QString::fromStdString(folder / "program"));  // its own closing
        join.StartIn(form);
        EventProbe probe([&] {
          if (LongJoin::InTheMiddleOfB(form) && form.isVisible()) form.close();
        });
        const int status = QCoreApplication::exec();
        // Nothing asked or said on the way out, "Stopped." included.
        std::exit(status == 0 && dialogs.messages.empty() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(join.Joined() == LongJoin::WholeFilesOnly()) << join.Joined().size() << " bytes";
}

TEST(ClosingProcessTest, AStopSignalDuringAJoinStopsItAndEndsTheProgramByThatSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    const SharedFolder folder;
    const LongJoin join(folder);
    std::filesystem::remove(join.out + "/joined.txt");
    EXPECT_EXIT(
        {
          KeepSettingsIn(folder);
          ScriptedDialogs dialogs;
          Form1 form(dialogs, QString::fromStdString(folder / "program"));
          // As the program's main sets it up.
          const ClosingSignals closing([&form](int) {
            CloseModalBoxes();
            form.close();
          });
          join.StartIn(form);
          bool sent = false;
          EventProbe probe([&] {
            if (!sent && LongJoin::InTheMiddleOfB(form)) {
              sent = true;
              ::raise(signal);
            }
          });
          QCoreApplication::exec();
          if (closing.caught() != signal || !dialogs.messages.empty()) std::exit(4);
          EndBySignal(closing.caught());
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_TRUE(join.Joined() == LongJoin::WholeFilesOnly()) << join.Joined().size() << " bytes";
  }
}

TEST(ClosingProcessTest, AStopSignalWhileIdleEndsTheProgramByThatSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SharedFolder folder;
  EXPECT_EXIT(
      {
        KeepSettingsIn(folder);
        ScriptedDialogs dialogs;
        Form1 form(dialogs, QString::fromStdString(folder / "program"));
        const ClosingSignals closing([&form](int) {
          CloseModalBoxes();
          form.close();
        });
        form.show();
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QCoreApplication::exec();
        EndBySignal(closing.caught());
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

TEST(CloseModalBoxesTest, AnOpenBoxIsClosedAsItsCloseButtonWould) {
  QtDialogs dialogs;
  // A question is answered No; a box with OK alone, OK.
  QTimer::singleShot(0, [] { CloseModalBoxes(); });
  EXPECT_EQ(
      dialogs.Message(nullptr, "Go on?", "Weftline", MessageIcon::kNone, MessageButtons::kYesNo),
      MessageAnswer::kNo);
  QTimer::singleShot(0, [] { CloseModalBoxes(); });
  EXPECT_EQ(dialogs.Message(nullptr, "Done.", "Weftline", MessageIcon::kNone, MessageButtons::kOk),
            MessageAnswer::kOk);
  // The list of failures too, and with no box open nothing happens.
  QTimer::singleShot(0, [] { CloseModalBoxes(); });
  dialogs.FailureList(nullptr, "Weftline", "2 more files could not be joined:", {"/a: x", "/b: y"});
  CloseModalBoxes();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

class ClosingWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form_ = LoadForm();
    form_->show();
  }
  std::unique_ptr<Form1> form_;
};

TEST_F(ClosingWindowTest, QuitDuringAJoinStopsItQuietlyAndEndsOnceTheJoinHasReturned) {
  const SharedFolder folder;
  const LongJoin join(folder);
  form_->Text2->setText(QString::fromStdString(join.out));
  for (const std::string& path : {join.a, join.b, join.c}) form_->ListView1->rows().AppendRow(path);
  int exits_seen_during = 0;
  {
    EventProbe probe([&] {
      if (LongJoin::InTheMiddleOfB(*form_) && form_->isVisible()) {
        form_->findChild<QAction*>("actionQuit")->trigger();
      }
      exits_seen_during = std::max(exits_seen_during, exits_);
    });
    EXPECT_EQ(form_->PushButton8_Click(), JoinOutcome::kStopped);
  }
  EXPECT_EQ(exits_seen_during, 0);
  EXPECT_EQ(exits_, 1);
  EXPECT_TRUE(join.Joined() == LongJoin::WholeFilesOnly()) << join.Joined().size() << " bytes";
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ClosingWindowTest, ClosingDuringAnImportKeepsTheRowsAddedAndEndsOnceItHasStopped) {
  for (const char* sub : {"a", "b", "c"}) {
    for (int n = 0; n < 40; ++n)
      root_.File("tree/" + std::string(sub) + "/f" + std::to_string(n) + ".txt");
  }
  dialogs_.input_answers = {"txt"};
  dialogs_.browse_answers = {QString::fromStdString(root_ / "tree")};
  {
    EventProbe probe([&] {
      if (form_->ListView1->rows().RowCount() >= 5 && form_->isVisible()) form_->close();
    });
    form_->PushButton3->click();
  }
  const int rows = form_->ListView1->rows().RowCount();
  EXPECT_GE(rows, 5);
  EXPECT_LT(rows, 120);
  EXPECT_EQ(form_->MousePointer(), 0);
  // Stopped: the import says nothing, not even that it found nothing.
  EXPECT_TRUE(form_->StatusLine1->Note().isEmpty());
  QCoreApplication::processEvents();
  EXPECT_EQ(exits_, 1);
}

TEST_F(ClosingWindowTest, ClosingWhileNothingRunsEndsAtOnce) {
  form_->close();
  EXPECT_EQ(exits_, 1);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ClosingWindowTest, CtrlQAtAnyMomentOfALongFileLeavesWholeFilesOnly) {
  // Ctrl+Q pressed as the join yields at each kind of moment: between two files, as a file
  // begins, in its middle and at its last status text; the output keeps the whole files
  // joined before that moment and nothing of the file under way.
  const SharedFolder folder;
  const std::string a = folder.Write("in/a.txt", Lines("a", 2500));
  const std::string b = folder.Write("in/b.txt", Lines("b", 5000));
  const std::string c = folder.Write("in/c.txt", Lines("c", 10));
  const std::string a_and_b = Lines("a", 2500, "\r\n") + Lines("b", 5000, "\r\n");
  const struct {
    const char* moment;  // the progress text shown when Ctrl+Q is pressed
    std::string joined;
  } cases[] = {
      {"Processing: b.txt", Lines("a", 2500, "\r\n")},
      {"Processing string 1000 in file b.txt", Lines("a", 2500, "\r\n")},
      {"Processing string 3000 in file b.txt", Lines("a", 2500, "\r\n")},
      {"Processing string 5000 in file b.txt", Lines("a", 2500, "\r\n")},
      {"Processing: c.txt", a_and_b},
  };
  for (const auto& at : cases) {
    std::unique_ptr<Form1> form = LoadForm();
    form->show();
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    form->Text2->setText(QString::fromStdString(folder / "out"));
    std::filesystem::create_directories(folder / "out");
    for (const std::string& path : {a, b, c}) form->ListView1->rows().AppendRow(path);
    const int exits_before = exits_;
    bool pressed = false;
    {
      EventProbe probe([&] {
        if (pressed || form->ProgressBar1->text() != at.moment) return;
        pressed = true;
        QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
      });
      QTest::keyClick(form.get(), Qt::Key_Return, Qt::ControlModifier);
    }
    EXPECT_TRUE(pressed) << at.moment;
    QCoreApplication::processEvents();
    EXPECT_EQ(exits_, exits_before + 1) << at.moment;
    const std::string joined = ReadBytes(folder / "out/joined.txt");
    EXPECT_TRUE(joined == at.joined) << at.moment << ": " << joined.size() << " bytes";
  }
}

}  // namespace
}  // namespace weftline
