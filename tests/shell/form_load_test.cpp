/*
 * Tests the window's start-up: the title shortened from the product name, each control's name,
 * caption, place and font, and how stored settings are read, restored, written back or reported.
 * Tests build the form with MakeForm, then call Form_Load themselves after setting hooks such as
 * the sample-list builder, or use LoadForm, which returns a form already through start-up.
 * Settings go through Store and Stored on the Tarnwick.ini file under config_, and cases delete
 * that file to start fresh. dialogs_ records each message instead of showing it, and exits_ counts
 * program ends. Failures are checked as composed error reports or as warnings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>

#include "host/error_report.h"
#include "shell/app_title.h"
#include "tests/shell/gui_fixture.h"

namespace weftline {
namespace {

using testing::GuiTest;
using FormLoadTest = GuiTest;

// The last word always goes, even from a name as short as "A B C", and further words go only while
// the result is over forty characters; a single word is kept whole. In the last case 48 characters
// lose " c" to give 46, still over forty, so the fifteen b's go too, leaving the 30 a's.
TEST(ApplicationTitleTest, RemovesTheLastWordAndMoreWhileOverForty) {
  struct Case {
    QString product;
    QString title;
  } cases[] = {
      {"Weftline", "Weftline"},  // one word: nothing to remove
      {"Weftline Joiner", "Weftline"},
      {"A B C", "A B"},
      // 42 characters whose last word has 8: the first 33 remain.
      {QString(33, 'x') + " " + QString(8, 'y'), QString(33, 'x')},
      // Still over 40 after one removal: words go until it fits.
      {QString(45, 'a') + " bb cc", QString(45, 'a')},
      {QString(30, 'a') + " " + QString(15, 'b') + " c", QString(30, 'a')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplicationTitleFor(c.product), c.title) << c.product.toStdString();
  }
}

// Only MakeForm is used, so the names, captions, places and fonts checked here come from building
// the form, not from loading settings at start-up.
TEST_F(FormLoadTest, EveryControlHasItsNameCaptionAndPlace) {
  auto form = MakeForm();
  form->show();
  // At its default size the window places the controls as the layout table does, relative to
  // the area below the menu bar.
  EXPECT_EQ(form->ClientArea().size(), QSize(536, 674));
  struct Case {
    const char* name;
    const char* caption;
    QRect geometry;  // twips / 15
  } cases[] = {
      {"ListView1", nullptr, {8, 8, 456, 169}},
      {"PushButton4", "Move Up", {472, 8, 56, 80}},
      {"PushButton5", "Move Down", {472, 96, 56, 80}},
      {"PushButton2", "Add Text Files", {8, 183, 256, 27}},
      {"PushButton3", "Add All Text Files In Folder", {272, 183, 256, 27}},
      {"PushButton6", "Clear List", {8, 217, 256, 27}},
      {"PushButton7", "Load Sample/Example Files", {272, 217, 256, 27}},
      {"Frame1", "Join Direction", {8, 248, 520, 289}},
      {"Option1", " Vertically append text files (up and down)", {16, 20, 313, 17}},
      {"Frame3", "Enter Options", {32, 37, 473, 68}},
      {"Check1", "Add enter between files when joining", {24, 20, 233, 19}},
      {"Check2", "Remove extra enters at end of file", {24, 43, 222, 19}},
      {"Option2", " Horizontally join text files (left and right)", {16, 113, 313, 17}},
      {"Frame2", "Separating Characters Between Files (Horizontally Only)", {32, 130, 473, 144}},
      {"Option3", "None", {16, 20, 65, 17}},
      {"Option4", "Space", {16, 43, 65, 17}},
      {"Option5", "Comma", {16, 67, 73, 17}},
      {"Option7", "Tab", {16, 90, 69, 17}},
      {"Option6", "Custom:", {16, 113, 77, 17}},
      {"Text1", "Text1", {96, 112, 249, 23}},
      {"Frame4", "Save Results To This Folder", {8, 542, 520, 54}},
      {"Text2", "", {16, 20, 442, 23}},
      {"PushButton1", "...", {464, 20, 40, 23}},
      {"PushButton8", "Start Joining", {8, 604, 520, 27}},
      {"ProgressBar1", nullptr, {8, 639, 520, 27}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* w = form->findChild<QWidget*>(c.name);
    // ASSERT_NE returns from the whole test, so after the first missing name no later row of the
    // table is checked.
    ASSERT_NE(w, nullptr);
    // Places inside a frame are relative to the frame, the others to the area.
    const QPoint place = qobject_cast<QGroupBox*>(w->parentWidget())
                             ? w->pos()
                             : w->mapTo(form.get(), QPoint(0, 0)) - form->ClientArea().topLeft();
    EXPECT_EQ(place, c.geometry.topLeft());
    EXPECT_EQ(w->height(), c.geometry.height());
    // Captions that would be cut may be widened within their frame, never narrowed.
    EXPECT_GE(w->width(), c.geometry.width());
    // Radio buttons and check boxes are the only kinds allowed to be wider; any other control must
    // match the table's width exactly.
    if (!qobject_cast<QRadioButton*>(w) && !qobject_cast<QCheckBox*>(w)) {
      EXPECT_EQ(w->width(), c.geometry.width());
    }
    // Buttons, frames and line edits keep their caption in different properties; the list and the
    // progress bar are none of these, so their caption stays empty and their table entries hold
    // nullptr.
    QString caption;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) caption = g->title();
    if (auto* t = qobject_cast<QLineEdit*>(w)) caption = t->text();
    // The captions carry their keys' marks (Alt+letter), which are not shown as text.
    if (c.caption) {
      EXPECT_EQ(caption.remove(QLatin1Char('&')), QString::fromLatin1(c.caption));
    }
    // Push buttons use 11.25 points, and every other control, frames and radio buttons included,
    // uses 9; all of them use bold Arial.
    const bool button_font = qobject_cast<QPushButton*>(w) != nullptr;
    EXPECT_EQ(w->font().family(), "Arial");
    EXPECT_TRUE(w->font().bold());
    EXPECT_DOUBLE_EQ(w->font().pointSizeF(), button_font ? 11.25 : 9.0);
  }
  EXPECT_EQ(form->ListView1->toolTip(),
            "Drag and drop files here. Double-click item to remove it. Move | line to right and "
            "out of window to reveal full names.");
  EXPECT_EQ(form->ProgressBar1->text(), "Progress Bar");
  // The defaults are the vertical join and the "None" separator.
  EXPECT_TRUE(form->Option1->isChecked());
  EXPECT_TRUE(form->Option3->isChecked());
}

TEST_F(FormLoadTest, FirstRunShowsDefaultsAndStoresOptionText1Text2) {
  // An empty sample file beside the program gives the first run something to put in the sample
  // list, which is stored under Snapshot.
  QDir().mkpath(program_ + "/Samples");
  QFile sample(program_ + "/Samples/one.txt");
  ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
  sample.close();

  auto form = LoadForm();

  EXPECT_EQ(dialogs_.messages.size(), 0u);
  EXPECT_EQ(form->windowTitle(), "Weftline");
  EXPECT_FALSE(form->windowIcon().isNull());
  EXPECT_EQ(form->ApplicationTitle(), "Weftline");
  EXPECT_TRUE(form->Option1->isChecked());
  EXPECT_TRUE(form->Option3->isChecked());
  EXPECT_EQ(form->Text1->text(), "");
  EXPECT_EQ(form->Text2->text(), desktop_ + "/");
  EXPECT_EQ(form->Check1->checkState(), Qt::Unchecked);
  EXPECT_EQ(form->Check2->checkState(), Qt::Unchecked);
  EXPECT_EQ(form->ListView1->rows().RowCount(), 0);
  EXPECT_EQ(form->ListView1->model()->columnCount(), 1);
  EXPECT_EQ(form->ListView1->model()->headerData(0, Qt::Horizontal).toString(), "Text File(s)");
  EXPECT_EQ(form->ListView1->ColumnWidth(), 433);
  EXPECT_FALSE(form->ListView1->header()->isHidden());
  EXPECT_FALSE(form->ListView1->rootIsDecorated());

  // Text1 must be present as an empty string, which QVariant tells apart from an absent key;
  // Option2 and the two checks stay unwritten on a first run.
  EXPECT_EQ(Stored("Option").toString(), "1");
  EXPECT_EQ(Stored("Text1"), QVariant(QString("")));
  EXPECT_EQ(Stored("Text2").toString(), desktop_ + "/");
  EXPECT_FALSE(Stored("Option2").isValid());
  EXPECT_FALSE(Stored("Check1").isValid());
  EXPECT_FALSE(Stored("Check2").isValid());
  EXPECT_FALSE(Stored("Snapshot").toString().isEmpty());
}

// Sets HOME for the life of the object and puts the previous value back after.
class HomeFolder {
 public:
  // Both the old value and whether HOME was set at all are saved, so a HOME that was unset is
  // unset again afterwards instead of being restored as empty.
  explicit HomeFolder(const QString& home)
      : saved_(qgetenv("HOME")), had_(qEnvironmentVariableIsSet("HOME")) {
    qputenv("HOME", home.toUtf8());
  }
  ~HomeFolder() {
    if (had_) {
      qputenv("HOME", saved_);
    } else {
      qunsetenv("HOME");
    }
  }

 private:
  QByteArray saved_;
  bool had_;
};

TEST_F(FormLoadTest, FirstRunOffersTheDesktopWhenItExistsAndTheHomeFolderOtherwise) {
  const QString home = QString::fromStdString(root_ / "home");
  HomeFolder home_folder(home);
  struct Case {
    const char* name;
    const char* desktop_named;  // XDG_DESKTOP_DIR below the home folder, or none
    const char* made;           // the folder made below the home folder, or none
    const char* offered;        // Text2, below the home folder
  };
  const Case cases[] = {
      {"the named desktop exists", "Schreibtisch", "Schreibtisch", "/Schreibtisch/"},
      {"the named desktop is missing", "Schreibtisch", nullptr, "/"},
      {"no desktop named, the usual one exists", nullptr, "Desktop", "/Desktop/"},
      {"no desktop named, none exists", nullptr, nullptr, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    // Deleting the settings file makes each LoadForm take the first-run path and choose the
    // offered output folder afresh.
    QFile::remove(config_ + "/Tarnwick.ini");
    QFile dirs(config_ + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // An empty user-dirs.dirs names no desktop, so the usual Desktop is tried; a named desktop
    // that does not exist falls back to the home folder itself, not to Desktop.
    if (c.desktop_named)
      dirs.write(QByteArray("XDG_DESKTOP_DIR=\"$HOME/") + c.desktop_named + "\"\n");
    dirs.close();
    if (c.made) QDir().mkpath(home + "/" + c.made);

    auto form = LoadForm();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList());
    EXPECT_EQ(form->Text2->text(), home + c.offered);
    EXPECT_EQ(Stored("Text2").toString(), home + c.offered);

    // The first join writes there.
    const std::string input = root_.Write("in.txt", "line\n");
    form->ListView1->rows().AppendRow(input);
    EXPECT_EQ(form->PushButton8_Click(), JoinOutcome::kDone);
    EXPECT_TRUE(QFileInfo::exists(home + c.offered + "joined.txt"));
    dialogs_.messages.clear();
  }
}

// The keys are stored before Form_Load reads them, and the builder is set in between so the test
// can count whether the stored non-empty Snapshot is reused.
TEST_F(FormLoadTest, SecondRunRestoresEveryOptionAndKeepsTheSampleList) {
  Store("Option", "2");
  Store("Option2", "6");
  Store("Text1", " ; ");
  Store("Text2", "/srv/out/");
  Store("Check1", "1");
  Store("Check2", "2");
  Store("Snapshot", "stored");
  auto form = MakeForm();
  int builds = 0;
  form->SetSampleListBuilder([&] {
    ++builds;
    return std::string("rebuilt");
  });
  form->Form_Load();

  // A non-empty stored Snapshot is kept and the builder never runs; the list still starts empty,
  // so the snapshot is not turned into rows.
  EXPECT_EQ(builds, 0);
  EXPECT_EQ(Stored("Snapshot").toString(), "stored");
  EXPECT_TRUE(form->Option2->isChecked());
  EXPECT_TRUE(form->Option6->isChecked());
  EXPECT_EQ(form->Text1->text(), " ; ");
  EXPECT_EQ(form->Text2->text(), "/srv/out/");
  EXPECT_EQ(form->Check1->checkState(), Qt::Checked);
  // The stored numbers differ from Qt::CheckState's own: a stored 1 restores Checked and a stored
  // 2 restores PartiallyChecked.
  EXPECT_EQ(form->Check2->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(form->ListView1->rows().RowCount(), 0);
  EXPECT_EQ(dialogs_.messages.size(), 0u);
  // Restoring wrote the restored values back unchanged.
  EXPECT_EQ(Stored("Option2").toString(), "6");
  EXPECT_EQ(Stored("Check2").toString(), "2");
}

// An empty stored Snapshot counts as missing, so the builder runs once at each of two starts;
// because it returns an empty string again, the second start rebuilds too.
TEST_F(FormLoadTest, AnEmptySnapshotIsBuiltAtEveryStart) {
  for (int run = 0; run < 2; ++run) {
    auto form = MakeForm();
    int builds = 0;
    form->SetSampleListBuilder([&] {
      ++builds;
      return std::string();
    });
    form->Form_Load();
    EXPECT_EQ(builds, 1);
  }
}

// With the horizontal direction restored, the separator choices are enabled and the enter options
// are held back: Check1 is disabled, while Check2 stays enabled and Frame3 only blocks input.
TEST_F(FormLoadTest, StoredOption2OpensHorizontally) {
  Store("Option", "2");
  auto form = LoadForm();
  EXPECT_TRUE(form->Option2->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(form->Option3), static_cast<QWidget*>(form->Option4),
                     static_cast<QWidget*>(form->Option5), static_cast<QWidget*>(form->Option6),
                     static_cast<QWidget*>(form->Option7), static_cast<QWidget*>(form->Text1)}) {
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  }
  EXPECT_FALSE(form->Check1->isEnabled());
  EXPECT_TRUE(form->Frame3->InputBlocked());
  EXPECT_TRUE(form->Check2->isEnabled());  // keeps its look
  EXPECT_TRUE(form->Frame2->isEnabled());
  EXPECT_EQ(Stored("Option").toString(), "2");
}

// One stored value that cannot be restored cleanly, with the description the report should carry,
// or nullptr when the value is ignored without a report, and the position passed to
// ComposeErrorReport for that key.
struct BadValueCase {
  const char* key;
  const char* value;
  const char* description;  // nullptr: no report
  int line;
};

// "99999" overflows and "abc" does not parse, and both are reported; an Option2 of 9 names no
// separator option, yet it gives no report and just leaves None checked.
TEST_F(FormLoadTest, BadStoredValuesAreReportedAndStartUpGoesOn) {
  const BadValueCase cases[] = {
      {"Option", "abc", "Type mismatch", 120},         {"Option", "99999", "Overflow", 120},
      {"Option2", "x", "Type mismatch", 128},          {"Option2", "9", nullptr, 0},
      {"Check1", "7", "Invalid property value", 136},  {"Check1", "yes", "Type mismatch", 136},
      {"Check2", "-1", "Invalid property value", 138},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    QFile::remove(config_ + "/Tarnwick.ini");
    dialogs_.messages.clear();
    Store(c.key, c.value);
    auto form = LoadForm();
    if (c.description == nullptr) {
      EXPECT_EQ(dialogs_.messages.size(), 0u);
    } else {
      ASSERT_EQ(dialogs_.messages.size(), 1u);
      const auto& report = dialogs_.messages[0];
      EXPECT_EQ(report.title, "Application Error");
      EXPECT_EQ(report.icon, MessageIcon::kWarning);
      EXPECT_EQ(report.buttons, MessageButtons::kOk);
      // The expected text comes from ComposeErrorReport, so this pins the description and
      // position, not the wording around them.
      EXPECT_EQ(report.text.toStdString(),
                ComposeErrorReport(c.description, procedure::kFormLoad, c.line));
    }
    // The consequences: a bad "Option" opens horizontally, a bad "Option2" keeps "None", a
    // bad check value leaves the box cleared; everything else still starts as usual.
    EXPECT_EQ(form->Option2->isChecked(), std::string(c.key) == "Option");
    if (std::string(c.key) == "Option2") {
      EXPECT_TRUE(form->Option3->isChecked());
      EXPECT_EQ(Stored("Option2").toString(), c.value);  // nothing written back
    }
    // Every case leaves both boxes cleared, since no case stores a valid check value.
    EXPECT_EQ(form->Check1->checkState(), Qt::Unchecked);
    EXPECT_EQ(form->Check2->checkState(), Qt::Unchecked);
    EXPECT_EQ(form->Text2->text(), desktop_ + "/");
    EXPECT_EQ(form->ListView1->model()->headerData(0, Qt::Horizontal).toString(), "Text File(s)");
  }
}

// SkipLines, LineEnd and OutputName are valid and restored; Banner and AlignColumns are damaged
// and leave their JoinOptions defaults, and unlike the window's own options they give no report.
TEST_F(FormLoadTest, TheJoinsFurtherOptionsAreRestoredAndDamagedOnesFallBackWithoutAReport) {
  Store("SkipLines", "2");
  Store("LineEnd", "LF");
  Store("OutputName", "out.csv");
  Store("Banner", "maybe");
  Store("AlignColumns", "-3");
  auto form = LoadForm();
  JoinOptions expected;
  expected.skip_lines = 2;
  expected.line_end = LineEnd::kLf;
  expected.output_name = "out.csv";
  EXPECT_EQ(form->join_options(), expected);
  EXPECT_EQ(dialogs_.messages.size(), 0u);
  // Restoring them writes nothing back.
  EXPECT_EQ(Stored("Banner").toString(), "maybe");
}

// Both check values are invalid; each is reported in restore order, Check1 before Check2, so one
// failure does not stop the next restore.
TEST_F(FormLoadTest, TwoFailuresGiveTwoReports) {
  Store("Check1", "3");
  Store("Check2", "4");
  auto form = LoadForm();
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_TRUE(dialogs_.messages[0].text.contains("at line 136"));
  EXPECT_TRUE(dialogs_.messages[1].text.contains("at line 138"));
}

TEST_F(FormLoadTest, FailedWritesAtStartUpGiveOneReportAndNoWarningAfterIt) {
  const QString file = config_ + "/Tarnwick.ini";
  auto form = MakeForm();
  // A folder where the file should be once the store is in use: no write can reach it,
  // whoever runs the test.
  ASSERT_TRUE(QDir().mkpath(file));
  // Slots connected after the handlers: they run only if no exception left a handler.
  int later_slot_runs = 0;
  // Text1 and Text2 each get one textChanged during Form_Load, so a count of 2 means both later
  // slots ran once.
  QObject::connect(form->Text1, &QLineEdit::textChanged, [&] { ++later_slot_runs; });
  QObject::connect(form->Text2, &QLineEdit::textChanged, [&] { ++later_slot_runs; });
  form->Form_Load();
  // The sample list (114) fails first; Text1's and Text2's handlers (132, 134) and the
  // direction's click (142) fail the same way and add nothing.
  const std::string description = "Is a directory: " + file.toStdString();
  ASSERT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromStdString(ComposeErrorReport(
                                         description, procedure::kFormLoad, 114))});
  EXPECT_EQ(later_slot_runs, 2);
  EXPECT_EQ(form->Text1->text(), "");
  EXPECT_EQ(form->Text2->text(), desktop_ + "/");
  // The user was told: typing gives no box while the store still fails.
  form->Text2->setText("/srv/");
  EXPECT_EQ(dialogs_.messages.size(), 1u);
  // After a write has succeeded, a new failure is news again.
  ASSERT_TRUE(QDir(file).removeRecursively());
  form->Text2->setText("/srv/a");
  EXPECT_EQ(dialogs_.messages.size(), 1u);
  QFile::remove(file);
  ASSERT_TRUE(QDir().mkpath(file));
  form->Text2->setText("/srv/ab");
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1].text, "Settings could not be saved: " + file + ": Is a directory");
}

// A settings file with a control byte and unclosed section headers is read without a write-failure
// report, and the sample list is still written to it.
TEST_F(FormLoadTest, DamagedSettingsAreNotReportedAsAFailedWrite) {
  std::ofstream((config_ + "/Tarnwick.ini").toStdString()) << "\x02[[=\n[Weftline\nText1=,\n";
  auto form = LoadForm();
  EXPECT_EQ(ErrorReports(), 0);
  // The sample list was written, and said nothing.
  EXPECT_TRUE(Stored("Snapshot").isValid());
}

// A named pipe at the settings path stays untouched: the defaults are used, later changes stay in
// the window, and a single warning names the path and its file type.
TEST_F(FormLoadTest, ASettingsFileThatIsNoRegularFileGivesOneWarningAndStaysAsItIs) {
  const std::string file = (config_ + "/Tarnwick.ini").toStdString();
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  auto form = LoadForm();
  form->WarnIfSettingsSetAside();
  EXPECT_EQ(ErrorReports(), 0);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].text.contains(QString::fromStdString(file)));
  EXPECT_TRUE(
      dialogs_.messages[0].text.contains(QString::fromStdString(file) + ": Is a named pipe"));
  EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::kWarning);
  // The defaults are in use, changes are kept in the window only, and nothing asks again.
  EXPECT_TRUE(form->Option1->isChecked());
  QTest::mouseClick(form->Option2, Qt::LeftButton);
  form->Text2->setText("/srv/");
  EXPECT_EQ(dialogs_.messages.size(), 1u);
  struct stat st {};
  // lstat looks at the path itself, so it confirms the pipe is still a pipe.
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The first form loads without the cursor file; once the file is copied beside the program, the
// next LoadForm picks it up with the size and hot spot checked below.
TEST_F(FormLoadTest, HandPointerIsLoadedOnlyWhenBesideTheProgram) {
  {
    auto form = LoadForm();
    EXPECT_FALSE(form->pointer().HasCustomImage());
  }
  CopyBesideProgram("HAND-M.CUR");
  auto form = LoadForm();
  EXPECT_TRUE(form->pointer().HasCustomImage());
  const QCursor hand = form->pointer().CustomCursor();
  EXPECT_EQ(hand.pixmap().size(), QSize(32, 32));
  EXPECT_EQ(hand.hotSpot(), QPoint(12, 2));
  EXPECT_EQ(dialogs_.messages.size(), 0u);
}

TEST_F(FormLoadTest, AnUnreadableHandPointerIsReported) {
  QFile bad(program_ + "/HAND-M.CUR");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not an image");
  bad.close();
  // A file that is not an image fails to load and is reported, and the pointer keeps no custom
  // image.
  auto form = LoadForm();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].text.contains("at line 110"));
  EXPECT_FALSE(form->pointer().HasCustomImage());
}

TEST_F(FormLoadTest, AHandPointerThatIsNoRegularFileIsReportedWithoutWaiting) {
  // A FIFO would block a reader that opens it; start-up must not hang on one.
  ASSERT_EQ(::mkfifo((program_ + "/HAND-M.CUR").toUtf8().constData(), 0600), 0);
  auto form = LoadForm();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].text.contains("at line 110"));
  EXPECT_FALSE(form->pointer().HasCustomImage());
}

// close() returning true, one counted exit and no messages show that the window asks nothing
// before ending.
TEST_F(FormLoadTest, ClosingTheWindowEndsTheProgramWithoutAQuestion) {
  auto form = LoadForm();
  form->show();
  EXPECT_TRUE(form->close());
  EXPECT_EQ(exits_, 1);
  EXPECT_EQ(dialogs_.messages.size(), 0u);
}

}  // namespace
}  // namespace weftline
