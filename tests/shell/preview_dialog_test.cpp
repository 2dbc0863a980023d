// The preview: its text, its dialog, the join it runs and the command in the window.
#include "shell/preview_dialog.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "tests/shell/gui_fixture.h"
#include "tests/support/recorders.h"

namespace weftline::testing {
namespace {

using Marks = std::vector<std::pair<int, int>>;

// The preview of `rows`, where each '^' stands for `separator`, as the join marks it.
JoinPreview Preview(const std::vector<std::string>& rows, bool more = false,
                    const std::string& separator = ",") {
  // Each '^' appends the separator to the row's text and records the pair (byte offset where it
  // starts, its byte length); ordinary characters are copied as they are. With an empty separator
  // a '^' adds nothing and leaves no mark. For example "a^b" with "\t" gives the text "a\tb" and
  // the single pair (1, 1).
  JoinPreview p;
  for (const std::string& marked : rows) {
    KeptRow row;
    for (const char c : marked) {
      if (c != '^') {
        row.text += c;
      } else if (!separator.empty()) {
        row.separators.emplace_back(row.text.size(), separator.size());
        row.text += separator;
      }
    }
    p.rows.push_back(std::move(row));
  }
  // The header fields are fixed at the files' own bytes and CR LF, so every body test sees the
  // same header; the header tests overwrite them afterwards.
  p.more = more;
  p.unicode = false;
  p.line_end = LineEnd::kCrLf;
  return p;
}

// Each case checks both the body FormatPreview draws and the (start, length) marks it reports for
// the separators. A tab is drawn as '→' whether it is a separator or part of the text, and a
// one-space separator is drawn as '·'. In "custom of three", the first row "x | y" has 5
// characters and the line break makes 6, so the second row's separator is marked at (6, 3).
TEST(PreviewTextTest, ASmallHorizontalJoinShowsItsSeparatorsVisiblyAndMarked) {
  struct Case {
    const char* name;
    std::string separator;
    std::vector<std::string> rows;
    const char* body;
    Marks marks;
  } cases[] = {
      {"tab",
       "\t",
       {"a^"
        "b",
        "cc^"},
       "a→b\ncc→",
       {{1, 1}, {6, 1}}},
      {"space",
       " ",
       {"a^"
        "b"},
       "a·b",
       {{1, 1}}},
      {"comma",
       ",",
       {"1^"
        "2^"
        "3"},
       "1,2,3",
       {{1, 1}, {3, 1}}},
      {"custom of three", " | ", {"x^y", "^"}, "x | y\n | ", {{1, 3}, {6, 3}}},
      {"custom with a tab", ";\t", {"x^y"}, "x;→y", {{1, 2}}},
      // A tab in the files' own text is drawn the same way but is no separator.
      {"tab in the text",
       ",",
       {"a\tb^"
        "c"},
       "a→b,c",
       {{3, 1}}},
      // Without a separator the rows are as they are.
      {"none", "", {"ab", "", "c"}, "ab\n\nc", {}},
      // A file's own unit separator byte is its text, not a separator.
      {"unit separator in the text", ",", {"a\x1f^b"}, "a\x1f,b", {{2, 1}}},
      // Positions count in the text shown, where "ü" is one character.
      {"wide characters",
       ",",
       {"ü^"
        "€"},
       "ü,€",
       {{1, 1}}},
  };
  // SCOPED_TRACE puts the case's name into any failure message, so a failing row of the table can
  // be told apart from the others.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PreviewText text = FormatPreview(Preview(c.rows, false, c.separator));
    EXPECT_EQ(text.body, QString::fromUtf8(c.body));
    EXPECT_EQ(text.separators, c.marks);
    // Each reported mark must lie inside the body. A mark that starts at or past the end yields an
    // empty string from mid() and fails this check.
    for (const auto& [start, length] : text.separators) {
      EXPECT_NE(text.body.mid(start, length), QString()) << start;
    }
  }
}

// The row count reads "first N rows" when more rows exist, "all N rows" when these are all of
// them, "1 row" for one and "no rows" for zero. The encoding reads "UTF-16 LE" when the unicode
// flag is set, and the line end is named in words.
TEST(PreviewTextTest, TheHeaderNamesTheEncodingTheLineEndAndHowManyRows) {
  struct Case {
    std::size_t rows;
    bool more;
    bool unicode;
    LineEnd line_end;
    const char* header;
  } cases[] = {
      {200, true, true, LineEnd::kLf, "Encoding: UTF-16 LE · line ends: LF · first 200 rows"},
      {3, false, false, LineEnd::kCrLf,
       "Encoding: the files' own bytes · line ends: CR LF · all 3 rows"},
      {1, false, true, LineEnd::kCrLf, "Encoding: UTF-16 LE · line ends: CR LF · 1 row"},
      {0, false, false, LineEnd::kLf, "Encoding: the files' own bytes · line ends: LF · no rows"},
      {2, false, false, LineEnd::kCr,
       "Encoding: the files' own bytes · line ends: CR · all 2 rows"},
      {2, true, false, LineEnd::kKeep,
       "Encoding: the files' own bytes · line ends: as in each file · first 2 rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    // Only the number of rows matters to the header, so each row is the one-character text "r".
    JoinPreview p = Preview(std::vector<std::string>(c.rows, "r"), c.more);
    p.unicode = c.unicode;
    p.line_end = c.line_end;
    EXPECT_EQ(FormatPreview(p).header, c.header);
  }
}

// A problem with a path is listed as "path: reason", and one with an empty path by its reason
// alone. The failure kind and error code do not appear in the text.
TEST(PreviewTextTest, TheFilesLeftOutAreListed) {
  JoinPreview p = Preview({"a"});
  p.problems = {
      {FailureKind::kSystem, {EACCES, std::system_category()}, "Permission denied", "/in/b.txt"},
      {FailureKind::kOther, {}, "Not a regular file", "/in/c.txt"},
      {FailureKind::kOther, {}, "Out of memory", ""}};
  EXPECT_EQ(FormatPreview(p).problems,
            (QStringList{"/in/b.txt: Permission denied", "/in/c.txt: Not a regular file",
                         "Out of memory"}));
}

TEST(PreviewDialogTest, ShowsTheRowsReadOnlyInTheFixedFontWithTheSeparatorsHighlighted) {
  // Preview's default separator is ',', so these rows show as "ab,c" and "d,ef".
  JoinPreview p = Preview({"ab^c", "d^ef"});
  const PreviewText text = FormatPreview(p);
  PreviewDialog dialog(text);
  dialog.show();
  auto* rows = dialog.findChild<QPlainTextEdit*>("previewText");
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(rows->isReadOnly());
  // Every character as wide as every other, whichever fixed-width font the desktop names
  // (some report themselves as proportional).
  const QFontMetrics metrics(rows->font());
  EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW"));
  EXPECT_EQ(metrics.horizontalAdvance("...."), metrics.horizontalAdvance("mmmm"));
  EXPECT_EQ(rows->toPlainText(), "ab,c\nd,ef");
  EXPECT_EQ(dialog.findChild<QLabel*>("previewHeader")->text(), text.header);
  // With no problems in the preview, the problems label stays hidden.
  EXPECT_FALSE(dialog.findChild<QLabel*>("previewProblems")->isVisible());

  // The background of each character shown: only the two commas stand out.
  QString highlighted;
  // characterCount() counts the document's closing paragraph separator as well, hence the -1. Each
  // cursor selects exactly one character and reads its format. In "ab,c\nd,ef" the commas sit at
  // positions 2 and 6, which is where the expected string has its '^'.
  for (int position = 0; position < rows->document()->characterCount() - 1; ++position) {
    QTextCursor cursor(rows->document());
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    // Any background brush counts as a highlight, whatever its colour.
    const bool marked = cursor.charFormat().hasProperty(QTextFormat::BackgroundBrush);
    highlighted += marked ? QLatin1Char('^') : QLatin1Char(' ');
  }
  EXPECT_EQ(highlighted, "  ^   ^  ");  // the line break counts as one
}

// With at least one problem the label is shown. The list follows some leading text after a line
// break, so only the end of the label's text is compared.
TEST(PreviewDialogTest, TheFilesLeftOutAreShownAboveTheRows) {
  JoinPreview p = Preview({"a"});
  p.problems = {
      {FailureKind::kSystem, {EACCES, std::system_category()}, "Permission denied", "/in/b.txt"}};
  PreviewDialog dialog(FormatPreview(p));
  dialog.show();
  auto* problems = dialog.findChild<QLabel*>("previewProblems");
  EXPECT_TRUE(problems->isVisible());
  EXPECT_TRUE(problems->text().endsWith("\n/in/b.txt: Permission denied"))
      << problems->text().toStdString();
}

// A preview of one row whose files were read as `readings` say.
JoinPreview PreviewOfReadings(std::vector<FileReading> readings, std::string output) {
  // The single row "r", a CR LF line end and a cleared unicode flag all come from Preview; only
  // the readings and the output encoding are added here.
  JoinPreview p = Preview({"r"});
  p.readings = std::move(readings);
  p.output_encoding = std::move(output);
  return p;
}

// With detection as the read mode, the header names the output encoding rather than following the
// unicode flag, and every file's reading is listed. Catalogue names are shown in their usual
// spelling ("UTF-16LE" as "UTF-16 LE", "SHIFT_JIS" as "Shift_JIS"), an empty name shows as "its
// own bytes", and each decision gets its own phrase.
TEST(PreviewTextTest, WithEncodingsChosenEachFileSaysHowItIsReadAndTheHeaderTheOutputs) {
  const std::vector<FileReading> readings = {
      {"/in/a.txt", "UTF-16LE", EncodingDecision::kMark},
      {"/in/b.txt", "UTF-8", EncodingDecision::kValidUtf8},
      {"/in/c.txt", "SHIFT_JIS", EncodingDecision::kDetected},
      {"/in/d.txt", "WINDOWS-1252", EncodingDecision::kFallback},
      {"/in/e.txt", "KOI8-R", EncodingDecision::kNamed},
      {"/in/f.txt", "", EncodingDecision::kAsItIs},
  };
  JoinOptions detect;
  detect.read_mode = ReadEncoding::kDetect;
  const PreviewText text = FormatPreview(PreviewOfReadings(readings, "UTF-8"), detect);
  EXPECT_EQ(text.header, "Encoding: UTF-8 · line ends: CR LF · 1 row");
  using R = PreviewText::Reading;
  EXPECT_EQ(text.readings,
            (std::vector<R>{{"/in/a.txt", "UTF-16 LE", "by its mark"},
                            {"/in/b.txt", "UTF-8", "valid UTF-8"},
                            {"/in/c.txt", "Shift_JIS", "detected"},
                            {"/in/d.txt", "Windows-1252", "by default: detection could not tell"},
                            {"/in/e.txt", "KOI8-R", "as chosen"},
                            {"/in/f.txt", "its own bytes", "as they are"}}));
  // Only the output's encoding chosen: the files are listed all the same.
  JoinOptions write;
  write.write_encoding = "UTF-8-BOM";
  const PreviewText written = FormatPreview(PreviewOfReadings({readings[5]}, "UTF-8-BOM"), write);
  EXPECT_EQ(written.header, "Encoding: UTF-8 with mark · line ends: CR LF · 1 row");
  EXPECT_EQ(written.readings, (std::vector<R>{{"/in/f.txt", "its own bytes", "as they are"}}));
}

// With default options the readings stay unlisted even though the preview holds some, and the
// header follows the unicode flag rather than output_encoding.
TEST(PreviewTextTest, WithTheDefaultEncodingsThePreviewLooksAsItAlwaysDid) {
  JoinPreview p = PreviewOfReadings({{"/in/a.txt", "UTF-16LE", EncodingDecision::kMark},
                                     {"/in/b.txt", "", EncodingDecision::kAsItIs}},
                                    "UTF-16LE");
  p.unicode = true;
  const PreviewText text = FormatPreview(p, JoinOptions{});
  EXPECT_EQ(text.header, "Encoding: UTF-16 LE · line ends: CR LF · 1 row");
  EXPECT_TRUE(text.readings.empty());
  // With the flag cleared the header falls back to the files' own bytes. The one-argument call is
  // expected to give the same header as passing default options.
  p.unicode = false;
  p.output_encoding.clear();
  EXPECT_EQ(FormatPreview(p).header, "Encoding: the files' own bytes · line ends: CR LF · 1 row");
}

// The readings tree has three columns per file: the path, the encoding's display name and how the
// encoding was decided. Column 1 is headed "Read as".
TEST(PreviewDialogTest, HowEachFileIsReadIsListedOnlyWhenTheTextHasIt) {
  JoinOptions named;
  named.read_mode = ReadEncoding::kNamed;
  named.read_encoding = "WINDOWS-1251";
  const PreviewText text =
      FormatPreview(PreviewOfReadings({{"/in/a.txt", "WINDOWS-1251", EncodingDecision::kNamed},
                                       {"/in/b.txt", "UTF-16BE", EncodingDecision::kMark}},
                                      "UTF-8"),
                    named);
  PreviewDialog dialog(text);
  dialog.show();
  auto* readings = dialog.findChild<QTreeWidget*>("previewReadings");
  ASSERT_NE(readings, nullptr);
  EXPECT_TRUE(readings->isVisible());
  ASSERT_EQ(readings->topLevelItemCount(), 2);
  const QTreeWidgetItem* first = readings->topLevelItem(0);
  EXPECT_EQ((QStringList{first->text(0), first->text(1), first->text(2)}),
            (QStringList{"/in/a.txt", "Windows-1251", "as chosen"}));
  EXPECT_EQ(readings->topLevelItem(1)->text(2), "by its mark");
  EXPECT_EQ(readings->headerItem()->text(1), "Read as");

  // A preview built without encoding choices still has the tree, but the tree is hidden.
  PreviewDialog plain(FormatPreview(Preview({"a"})));
  plain.show();
  EXPECT_FALSE(plain.findChild<QTreeWidget*>("previewReadings")->isVisible());
}

// The preview pump takes its yield interval and its stop request from the window's pump on each
// call; the stop flag is set only after construction and is still seen.
TEST(PreviewPumpTest, YieldsAndStopsAsTheWindowsPumpWithoutItsInput) {
  TestPump window;
  PreviewPump preview(window);
  EXPECT_EQ(preview.YieldInterval(), window.YieldInterval());
  EXPECT_FALSE(preview.StopRequested());
  window.stop_requested = true;
  EXPECT_TRUE(preview.StopRequested());
  // Its yield runs what is queued, through an event loop of its own kind: not the window's.
  bool ran = false;
  // A zero-delay timer is queued so that DoEvents has something to run. It runs, yet the window
  // pump's call count stays zero, so the preview yields through its own loop.
  QTimer::singleShot(0, [&] { ran = true; });
  preview.DoEvents();
  EXPECT_TRUE(ran);
  EXPECT_EQ(window.calls, 0);
}

class PreviewCommandTest : public GuiTest {
 protected:
  // SetUp points Text2, the output folder, at an empty "out" directory, so each test can check
  // that a preview wrote nothing there.
  void SetUp() override {
    GuiTest::SetUp();
    form_ = LoadForm();
    out_ = root_.Dir("out");
    form_->Text2->setText(QString::fromStdString(out_));
  }
  void AddFile(const std::string& name, const std::string& bytes) {
    // The file is written under the test root, and its full path is appended as a row of the list.
    form_->ListView1->rows().AppendRow(root_.File(name, bytes));
  }
  QAction* PreviewAction() { return form_->findChild<QAction*>("actionPreview"); }

  std::unique_ptr<Form1> form_;
  std::string out_;
};

// A preview must leave no trace: no message, no file in the output folder, the progress bar at its
// resting text and the default mouse pointer.
TEST_F(PreviewCommandTest, APreviewWritesNothingAndLeavesTheWindowAsItWas) {
  AddFile("a.txt", "1\r\n2\r\n");
  AddFile("b.txt", "x\r\ny\r\n");
  form_->Option2->setChecked(true);
  PreviewAction()->trigger();
  ASSERT_EQ(dialogs_.previews.size(), 1u);
  EXPECT_TRUE(dialogs_.previews[0].header.startsWith(
      "Encoding: the files' own bytes · line ends: CR LF · "))
      << dialogs_.previews[0].header.toStdString();
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_TRUE(std::filesystem::is_empty(out_));
  EXPECT_EQ(form_->ProgressBar1->text(), kProgressRestingText);
  EXPECT_EQ(form_->MousePointer(), WindowPointer::kDefault);
}

TEST_F(PreviewCommandTest, ShowsTheRowsOfASmallHorizontalJoin) {
  AddFile("a.txt", "1\r\n2\r\n");
  AddFile("b.txt", "x\r\ny\r\n");
  form_->Option2->setChecked(true);
  form_->Option7->setChecked(true);  // tab
  PreviewAction()->trigger();
  ASSERT_EQ(dialogs_.previews.size(), 1u);
  const PreviewText& shown = dialogs_.previews[0];
  EXPECT_EQ(shown.header, "Encoding: the files' own bytes · line ends: CR LF · all 2 rows");
  // Worked example: the rows "1"+"x" and "2"+"y" joined by a tab give "1→x\n2→y". The first
  // separator is at 1, and "1→x" plus the line break is 4 characters, so the second separator is
  // at 5.
  EXPECT_EQ(shown.body, "1→x\n2→y");
  EXPECT_EQ(shown.separators, (Marks{{1, 1}, {5, 1}}));
  EXPECT_TRUE(std::filesystem::is_empty(out_));
}

// With quoting on, a field that holds the separator is wrapped in quotes, and quotes inside a
// field are doubled: `say "hi"` becomes "say ""hi""". The second row gets an empty field from the
// one-line b.txt, which is written bare after the comma.
TEST_F(PreviewCommandTest, QuotedFieldsAreShownAsTheJoinWritesThem) {
  AddFile("a.csv", "id,name\r\n1,Ann\r\n");
  AddFile("b.txt", "say \"hi\"\r\n");
  JoinOptions options;
  options.quote_fields = true;
  form_->join_request().SetJoinOptions(options);
  form_->Option2->setChecked(true);
  form_->Option5->setChecked(true);  // comma
  PreviewAction()->trigger();
  ASSERT_EQ(dialogs_.previews.size(), 1u);
  EXPECT_EQ(dialogs_.previews[0].body, "\"id,name\",\"say \"\"hi\"\"\"\n\"1,Ann\",");
  // Without a separator the preview is refused as the join is.
  form_->Option3->setChecked(true);  // none
  PreviewAction()->trigger();
  EXPECT_EQ(dialogs_.previews.size(), 1u);
  EXPECT_EQ(dialogs_.MessageTexts(), QStringList{"Quoting needs a separator"});
}

// With an empty list, no preview opens and the join's own refusal is shown, titled with the
// application's title.
TEST_F(PreviewCommandTest, AJoinThatWouldBeRefusedShowsItsRefusalInstead) {
  PreviewAction()->trigger();
  EXPECT_TRUE(dialogs_.previews.empty());
  EXPECT_EQ(dialogs_.MessageTexts(), QStringList{"No files added."});
  EXPECT_EQ(dialogs_.messages[0].title, form_->ApplicationTitle());
}

TEST_F(PreviewCommandTest, WhileAJoinRunsThePreviewIsDisabledAndDoesNothing) {
  for (int i = 0; i < 3; ++i) AddFile("f" + std::to_string(i), "x\r\n");
  EXPECT_TRUE(PreviewAction()->isEnabled());
  std::vector<bool> enabled_during;
  {
    // The probe runs on events while the join pumps them. Each time a join is in progress, it
    // records whether the action is enabled and tries to open a preview.
    EventProbe probe([&] {
      if (!form_->IsJoining()) return;
      enabled_during.push_back(PreviewAction()->isEnabled());
      form_->ShowPreview();
    });
    EXPECT_EQ(form_->PushButton8_Click(), JoinOutcome::kDone);
  }
  // Asserting that the probe ran is what keeps the zero count below from passing vacuously, as it
  // would if the probe never fired during the join.
  ASSERT_FALSE(enabled_during.empty());
  EXPECT_EQ(std::count(enabled_during.begin(), enabled_during.end(), true), 0);
  EXPECT_TRUE(dialogs_.previews.empty());
  EXPECT_TRUE(PreviewAction()->isEnabled());
  // A folder import shows the hourglass for its run.
  form_->SetMousePointer(WindowPointer::kBusy);
  EXPECT_FALSE(PreviewAction()->isEnabled());
  form_->ShowPreview();
  EXPECT_TRUE(dialogs_.previews.empty());
  form_->SetMousePointer(WindowPointer::kDefault);
  EXPECT_TRUE(PreviewAction()->isEnabled());
}

}  // namespace
}  // namespace weftline::testing
