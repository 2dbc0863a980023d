// The status line under the controls: the list's rows and their size, and the last join.
#include "shell/status_line.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "filelist/file_list_model.h"
#include "shell/form1.h"
#include "shell/window_join_run.h"
#include "tests/shell/gui_fixture.h"

namespace weftline::testing {
namespace {

using namespace std::chrono_literals;
using testing::SetKnownFont;

TEST(StatusTextTest, SizesReadAsAPersonReadsThem) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1,023 bytes"},
      {1024, "1.0 KiB"},
      {12700, "12.4 KiB"},
      {1048524, "1023.9 KiB"},
      // Rounding to 1024.0 KiB gives way to the next unit.
      {1048575, "1.0 MiB"},
      {5LL * 1024 * 1024 * 1024, "5.0 GiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

// Below one second the time is whole milliseconds, so 499 µs reads "0 ms". Up to a minute it is
// seconds with one decimal, so 2449 ms gives "2.4 s". 59950 ms would round to 60.0 s, so it moves
// to minutes and whole seconds. Minutes keep counting past 60 with no hour unit, as 3600 s shows.
TEST(StatusTextTest, DurationsReadInTheirUnit) {
  const std::pair<std::chrono::nanoseconds, const char*> cases[] = {
      {0ns, "0 ms"},       {499us, "0 ms"},       {35ms, "35 ms"},     {999ms, "999 ms"},
      {1000ms, "1.0 s"},   {2449ms, "2.4 s"},     {59949ms, "59.9 s"}, {59950ms, "1 min 0 s"},
      {185s, "3 min 5 s"}, {3600s, "60 min 0 s"},
  };
  // On failure the case's nanosecond count is printed, so the failing case can be named.
  for (const auto& [took, text] : cases) EXPECT_EQ(DurationText(took), text) << took.count();
}

// The arguments are the row count, the bytes found, the rows not found and, last, whether sizes
// are still being counted. While counting, the byte and not-found figures are left out. An empty
// list reads the same whether counting or not.
TEST(StatusTextTest, TheListAndTheJoinInWords) {
  EXPECT_EQ(ListSummaryText(0, 0, 0), "No files in the list");
  EXPECT_EQ(ListSummaryText(1, 120, 0), "1 file, 120 bytes");
  EXPECT_EQ(ListSummaryText(3, 12700, 0), "3 files, 12.4 KiB");
  EXPECT_EQ(ListSummaryText(3, 12700, 1), "3 files, 12.4 KiB, 1 not found");
  EXPECT_EQ(ListSummaryText(2, 0, 2), "2 files, 0 bytes, 2 not found");
  EXPECT_EQ(ListSummaryText(1500, 0, 0, true), "1,500 files, counting sizes…");
  EXPECT_EQ(ListSummaryText(1, 0, 0, true), "1 file, counting sizes…");
  EXPECT_EQ(ListSummaryText(0, 0, 0, true), "No files in the list");
}

// A join's summary: the run's end, vertical or not, files set out / in, rows, size, time.
JoinSummary Summary(JoinSummary::Ending ending, bool horizontal, int files, int files_in,
                    std::uint64_t rows, std::int64_t bytes, std::chrono::nanoseconds took = {}) {
  JoinSummary s;
  s.ending = ending;
  s.horizontal = horizontal;
  s.files = files;
  s.files_in = files_in;
  s.rows = rows;
  // Every expected summary text below names this path, so changing it means changing them all.
  s.output_path = "/d/joined.txt";
  s.bytes = bytes;
  s.took = took;
  return s;
}

// A finished join counts files and writes "N of M" once fewer went in than were set out, even for
// a horizontal join. A stop or an unfinished run reports rows for a horizontal join and files for
// a vertical one, with the size in brackets: 20000 / 1024 = 19.53 gives "19.5 KiB". kUnchanged
// names only the path, dropping rows and size.
TEST(StatusTextTest, TheJoinSaysWhatTheOutputHoldsAfterEachEnd) {
  using E = JoinSummary::Ending;
  const std::pair<JoinSummary, const char*> cases[] = {
      {Summary(E::kJoined, false, 1, 1, 0, 2048, 1500ms),
       "Joined 1 file into /d/joined.txt: 2.0 KiB in 1.5 s"},
      {Summary(E::kJoined, false, 4, 4, 0, 991, 7ms),
       "Joined 4 files into /d/joined.txt: 991 bytes in 7 ms"},
      // Files that could not be joined are not counted as joined.
      {Summary(E::kJoined, false, 8, 3, 0, 30, 7ms),
       "Joined 3 of 8 files into /d/joined.txt: 30 bytes in 7 ms"},
      {Summary(E::kJoined, true, 3, 0, 0, 0, 7ms),
       "Joined 0 of 3 files into /d/joined.txt: 0 bytes in 7 ms"},
      {Summary(E::kStopped, false, 3, 1, 0, 1536),
       "Stopped: /d/joined.txt holds 1 of 3 files (1.5 KiB)"},
      {Summary(E::kStopped, true, 3, 3, 1001, 20000),
       "Stopped: /d/joined.txt holds 1,001 rows (19.5 KiB)"},
      {Summary(E::kStopped, true, 3, 3, 1, 4), "Stopped: /d/joined.txt holds 1 row (4 bytes)"},
      {Summary(E::kUnchanged, false, 3, 0, 0, 10),
       "Stopped before writing: /d/joined.txt unchanged"},
      {Summary(E::kUnchanged, true, 3, 0, 0, 10),
       "Stopped before writing: /d/joined.txt unchanged"},
      {Summary(E::kNotFinished, false, 3, 1, 0, 60),
       "Not finished: /d/joined.txt holds 1 of 3 files (60 bytes)"},
      {Summary(E::kNotFinished, true, 2, 2, 7, 60),
       "Not finished: /d/joined.txt holds 7 rows (60 bytes)"},
  };
  for (const auto& [summary, text] : cases) EXPECT_EQ(JoinSummaryText(summary), text);
}

// Rows are numbered from 1, as the texts show. Removing row 1 takes out "first" (5 bytes), leaving
// second, gone and the folder. Renaming row 1 to a missing path then leaves 0 bytes and 2 not
// found.
TEST(StatusLineTest, FollowsTheListsRowsAndTheirFiles) {
  TempDir dir;
  FileListModel rows;
  rows.AppendRow(dir.File("first", "12345"));
  // The line reads the list as it is when built, so the first file's five bytes show with no pass
  // of the event loop.
  StatusLine line(rows);
  line.resize(536, 20);
  EXPECT_EQ(line.text(), "1 file, 5 bytes");
  const std::string second = dir.File("second", "1234567890");
  rows.AppendRows({second, dir / "gone", "/"});
  // Appended rows are counted only once the event loop runs, so each change below is followed by
  // processEvents before the text is checked.
  QCoreApplication::processEvents();
  // A folder counts as a row without a size; a missing file is counted apart.
  EXPECT_EQ(line.text(), "4 files, 15 bytes, 1 not found");
  rows.RemoveRow(1);
  rows.SetRowText(1, dir / "gone too");
  QCoreApplication::processEvents();
  EXPECT_EQ(line.text(), "3 files, 0 bytes, 2 not found");
  rows.SetRowText(1, second);
  // Rewriting the file does not touch the list, so the line keeps the old size until Refresh. The
  // check right after Refresh, with no loop pass, shows the new size is read at once.
  dir.File("second", "12");  // files change on disk: a refresh looks again
  line.Refresh();
  EXPECT_EQ(line.text(), "3 files, 2 bytes, 1 not found");
  rows.Clear();
  QCoreApplication::processEvents();
  EXPECT_EQ(line.text(), "No files in the list");
}

// Rows start as five, ten, gone. MoveRow(1, 3) gives ten, gone, five, and MoveRow(2, 1) gives
// gone, ten, five. Removing row 3 then takes out the five-byte file, leaving 10 bytes and the
// missing row.
TEST(StatusLineTest, AMovedRowTakesItsSizeAlongAndANoteLastsUntilTheRowsChange) {
  TempDir dir;
  FileListModel rows;
  rows.AppendRows({dir.File("five", "12345"), dir.File("ten", "1234567890"), dir / "gone"});
  StatusLine line(rows);
  line.resize(536, 20);
  EXPECT_EQ(line.text(), "3 files, 15 bytes, 1 not found");
  // The five-byte file moves to the end: taking it out from there takes its five bytes.
  rows.MoveRow(1, 3);
  rows.MoveRow(2, 1);
  rows.RemoveRow(3);
  QCoreApplication::processEvents();
  EXPECT_EQ(line.text(), "2 files, 10 bytes, 1 not found");

  // A note follows the list's summary after the separator "   |   ", and the tooltip holds the
  // same full text.
  line.ShowNote("No files in /data");
  EXPECT_EQ(line.text(), "2 files, 10 bytes, 1 not found   |   No files in /data");
  EXPECT_EQ(line.toolTip(), line.FullText());
  // Appending a second missing path changes the rows, which drops the note. The count goes to 2
  // not found with the bytes unchanged.
  rows.AppendRow(dir / "gone");
  QCoreApplication::processEvents();
  EXPECT_EQ(line.text(), "3 files, 10 bytes, 2 not found");
}

// 100,000 rows of one five-byte file make 500,000 bytes, and 500000 / 1024 = 488.28, shown as
// "488.3 KiB".
TEST(StatusLineTest, ManyRowsAreCountedAcrossPassesOfTheEventLoop) {
  TempDir dir;
  FileListModel rows;
  StatusLine line(rows);
  // Adding rows waits for no lookup: the line catches up once the loop comes round.
  rows.AppendRows(std::vector<std::string>(100000, dir.File("five", "12345")));
  // Straight after the append, with no pass of the loop, the line still shows the empty list.
  EXPECT_EQ(line.text(), "No files in the list");
  QStringList seen;
  // Up to 10,000 passes run, and a text is recorded only when it differs from the last one seen,
  // so consecutive repeats are dropped. The loop ends as soon as the final text has been recorded.
  for (int pass = 0; pass < 10000 && !seen.contains("100,000 files, 488.3 KiB"); ++pass) {
    QCoreApplication::processEvents();
    if (seen.isEmpty() || seen.back() != line.text()) seen << line.text();
  }
  EXPECT_EQ(seen.back(), "100,000 files, 488.3 KiB");
  // Whether a pass was needed in between depends on the machine's speed; the texts are these.
  for (const QString& text : seen.mid(0, seen.size() - 1)) {
    EXPECT_EQ(text, "100,000 files, counting sizes…");
  }
}

// While held, new rows are counted but their sizes are not looked up, even over 20 passes of the
// loop. After the release the sizes come in: 3 + 5 = 8 bytes, with the missing row counted apart.
TEST(StatusLineTest, HeldLookUpsWaitForTheRelease) {
  TempDir dir;
  FileListModel rows;
  rows.AppendRow(dir.File("first", "123"));
  StatusLine line(rows);
  line.HoldLookUps(true);
  rows.AppendRows({dir.File("second", "12345"), dir / "gone"});
  for (int pass = 0; pass < 20; ++pass) QCoreApplication::processEvents();
  EXPECT_EQ(line.text(), "3 files, counting sizes…");
  // A refresh while held forgets the sizes and looks up none.
  line.Refresh();
  EXPECT_EQ(line.text(), "3 files, counting sizes…");
  line.HoldLookUps(false);
  for (int pass = 0; pass < 20; ++pass) QCoreApplication::processEvents();
  EXPECT_EQ(line.text(), "3 files, 8 bytes, 1 not found");
}

// Each case starts from default options, which give no notice, and applies one change. The texts
// show encoding names written as "Windows-1251", "Shift_JIS" and "UTF-16 LE" whatever case they
// were set in. A combined notice lists compressed reading, then reading, then writing.
TEST(StatusLineTest, TheNoticeNamesEveryEncodingChoiceAwayFromTheBytesAsTheyAre) {
  const struct {
    void (*change)(JoinOptions&);
    const char* notice;
  } cases[] = {
      {[](JoinOptions& o) { o.read_mode = ReadEncoding::kDetect; },
       "More options in use: files read as detected"},
      {[](JoinOptions& o) {
         o.read_mode = ReadEncoding::kDetect;
         o.fallback_encoding = "WINDOWS-1251";
       },
       "More options in use: files read as detected, else as Windows-1251"},
      // The fallback is used only by detection.
      {[](JoinOptions& o) { o.fallback_encoding = "WINDOWS-1251"; }, ""},
      {[](JoinOptions& o) {
         o.read_mode = ReadEncoding::kNamed;
         o.read_encoding = "SHIFT_JIS";
       },
       "More options in use: files read as Shift_JIS"},
      {[](JoinOptions& o) { o.write_encoding = "UTF-8"; }, "More options in use: written as UTF-8"},
      {[](JoinOptions& o) {
         o.decompress = true;
         o.read_mode = ReadEncoding::kNamed;
         o.read_encoding = "KOI8-R";
         o.write_encoding = "UTF-16LE";
       },
       "More options in use: compressed files read, files read as KOI8-R, written as UTF-16 LE"},
  };
  // Options are made fresh for every case, so no change carries over to the next.
  for (const auto& c : cases) {
    JoinOptions options;
    c.change(options);
    EXPECT_EQ(OptionsNoticeText(options), c.notice);
  }
}

// Only the first encoding note shows on the line, followed by "; 1 more note" or "; N more notes"
// for the rest.
TEST(StatusLineTest, AJoinsEncodingNotesFollowItsSummaryTheTooltipHoldingEveryOne) {
  FileListModel rows;
  StatusLine line(rows);
  SetKnownFont(line);
  line.resize(1400, 20);
  // At 1400 wide each case's full text fits, which the exact comparisons in the loop rely on.
  JoinSummary join = Summary(JoinSummary::Ending::kJoined, false, 2, 2, 0, 10, 5ms);
  const QString joined =
      "No files in the list   |   Joined 2 files into /d/joined.txt: 10 bytes in 5 ms";
  const QString fallback = "3 files read as Windows-1252 by default: a.txt, b.txt, c.txt";
  const QString unread = "2 bytes in a.txt could not be read as Shift_JIS";
  const QString unwritten = "1 character of b.txt cannot be written in KOI8-R; written as ?";
  const struct {
    QStringList notes;
    QString text;
  } cases[] = {
      {{}, joined},
      {{unread}, joined + "   |   " + unread},
      {{fallback, unread}, joined + "   |   " + fallback + "; 1 more note"},
      {{fallback, unread, unwritten}, joined + "   |   " + fallback + "; 2 more notes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    join.encoding_notes = c.notes;
    // ShowJoin is called again on the same line for each case, and each call replaces the notes
    // shown by the last.
    line.ShowJoin(join);
    EXPECT_EQ(line.text(), c.text);
    // The tooltip has the line's full text, then each note on its own line.
    EXPECT_EQ(line.toolTip(), c.notes.isEmpty() ? joined : joined + "\n" + c.notes.join("\n"));
    EXPECT_EQ(line.FullText(), line.toolTip());
  }
  // On a narrow line the notes give way at the end; the path keeps its room.
  line.resize(536, 20);
  join.encoding_notes = {fallback, unread};
  line.ShowJoin(join);
  // At 536 wide the two notes no longer fit. The line keeps the list, the join and the start of
  // the first note, and ends with an ellipsis (U+2026).
  EXPECT_TRUE(line.text().startsWith(joined + "   |   3 files")) << line.text().toStdString();
  EXPECT_TRUE(line.text().endsWith(QChar(0x2026))) << line.text().toStdString();
  // The shortened text must fit the widget's content width as measured with its own font.
  EXPECT_LE(line.fontMetrics().horizontalAdvance(line.text()), line.contentsRect().width());
}

// At 536 wide, a path of over 300 characters is cut in its middle. "/home/user/" and the tail
// "/joined.txt" with the time stay, and an ellipsis stands between them. The whole text stays in
// FullText and the tooltip.
TEST(StatusLineTest, ALongOutputPathGivesWayInItsMiddle) {
  FileListModel rows;
  StatusLine line(rows);
  SetKnownFont(line);
  line.resize(536, 20);
  const QString path = "/home/user/" + QString(300, 'x') + "/joined.txt";
  JoinSummary join = Summary(JoinSummary::Ending::kJoined, false, 2, 2, 0, 10, 5ms);
  join.output_path = path;
  line.ShowJoin(join);
  EXPECT_EQ(line.FullText(),
            "No files in the list   |   Joined 2 files into " + path + ": 10 bytes in 5 ms");
  EXPECT_EQ(line.toolTip(), line.FullText());
  EXPECT_TRUE(line.text().startsWith("No files in the list   |   Joined 2 files into /home/user/"))
      << line.text().toStdString();
  EXPECT_TRUE(line.text().endsWith("/joined.txt: 10 bytes in 5 ms")) << line.text().toStdString();
  EXPECT_TRUE(line.text().contains(QChar(0x2026)));
  EXPECT_LE(line.fontMetrics().horizontalAdvance(line.text()), line.contentsRect().width());
  // Clearing the join leaves only the list's summary.
  line.ClearJoin();
  EXPECT_EQ(line.text(), "No files in the list");
}

// Once a join is shown, neither the note from ShowNote nor the import note appears on the line. It
// holds just the list and the join's summary with its whole path.
TEST(StatusLineTest, AnImportsNotesGiveWayToAJoinsSummaryAndItsPath) {
  FileListModel rows;
  StatusLine line(rows);
  SetKnownFont(line);
  line.resize(536, 20);
  line.ShowNote("No files ending in .txt in /home/user/data");
  line.SetImportNote("Left out 1 link that leads outside /home/user/data");
  const QString path = "/home/user/out/joined.txt";
  JoinSummary join = Summary(JoinSummary::Ending::kJoined, false, 2, 2, 0, 10, 5ms);
  join.output_path = path;
  line.ShowJoin(join);
  EXPECT_EQ(line.text(),
            "No files in the list   |   Joined 2 files into " + path + ": 10 bytes in 5 ms");
}

// A banner pattern alone gives no notice, since there are no banners to use it. Several changes
// are listed in a fixed order: skip, banners, line ends, aligned columns, output file. Counts are
// grouped, so 1200 lines reads "1,200".
TEST(StatusTextTest, TheNoticeNamesOnlyTheOptionsThatChangeWhatIsWritten) {
  struct Case {
    void (*change)(JoinOptions&);
    const char* notice;
  } cases[] = {
      {[](JoinOptions&) {}, ""},
      // A pattern of its own changes nothing while there are no banners.
      {[](JoinOptions& o) { o.banner_pattern = "-- {n}"; }, ""},
      {[](JoinOptions& o) { o.skip_lines = 1; }, "More options in use: skip 1 line"},
      {[](JoinOptions& o) { o.skip_lines = 1200; }, "More options in use: skip 1,200 lines"},
      {[](JoinOptions& o) { o.banner = true; }, "More options in use: file banners"},
      {[](JoinOptions& o) { o.line_end = LineEnd::kLf; }, "More options in use: LF line ends"},
      {[](JoinOptions& o) { o.line_end = LineEnd::kCr; }, "More options in use: CR line ends"},
      {[](JoinOptions& o) { o.line_end = LineEnd::kKeep; },
       "More options in use: each line's own end kept"},
      {[](JoinOptions& o) { o.align_columns = true; }, "More options in use: aligned columns"},
      {[](JoinOptions& o) { o.output_name = "a b.csv"; },
       "More options in use: output file a b.csv"},
      {[](JoinOptions& o) { o.quote_fields = true; }, "More options in use: fields quoted as CSV"},
      {[](JoinOptions& o) { o.decompress = true; }, "More options in use: compressed files read"},
      {[](JoinOptions& o) {
         o.skip_lines = 2;
         o.banner = true;
         o.line_end = LineEnd::kLf;
         o.align_columns = true;
         o.output_name = "x";
       },
       "More options in use: skip 2 lines, file banners, LF line ends, aligned columns, output "
       "file x"},
  };
  for (const auto& c : cases) {
    JoinOptions options;
    c.change(options);
    EXPECT_EQ(OptionsNoticeText(options), c.notice);
  }
}

// The notice sits after the list and before the join. When a long path needs the room, the notice
// is cut back to its warning, "More options in use". Once the join is cleared, the whole notice
// returns.
TEST(StatusLineTest, TheOptionsNoticeStandsBetweenTheListAndTheJoin) {
  FileListModel rows;
  StatusLine line(rows);
  SetKnownFont(line);
  line.resize(536, 20);
  line.SetOptionsNotice("More options in use: LF line ends");
  EXPECT_EQ(line.text(), "No files in the list   |   More options in use: LF line ends");
  // A long output path gives way in its middle, and the notice keeps at least its warning.
  const QString path = "/home/user/" + QString(300, 'x') + "/joined.txt";
  JoinSummary join = Summary(JoinSummary::Ending::kJoined, false, 2, 2, 0, 10, 5ms);
  join.output_path = path;
  line.ShowJoin(join);
  EXPECT_TRUE(line.text().startsWith("No files in the list   |   More options in use"))
      << line.text().toStdString();
  EXPECT_LE(line.fontMetrics().horizontalAdvance(line.text()), line.contentsRect().width());
  EXPECT_EQ(line.toolTip(), line.FullText());
  // A notice that would leave the path no room keeps only its warning; the tooltip has it all.
  const QString long_notice =
      "More options in use: skip 1 line, file banners, LF line ends, output file people.csv";
  line.SetOptionsNotice(long_notice);
  EXPECT_TRUE(line.text().startsWith(
      "No files in the list   |   More options in use   |   Joined 2 files into /"))
      << line.text().toStdString();
  EXPECT_LE(line.fontMetrics().horizontalAdvance(line.text()), line.contentsRect().width());
  EXPECT_TRUE(line.toolTip().contains(long_notice));
  line.ClearJoin();
  EXPECT_EQ(line.text(), "No files in the list   |   " + long_notice);
  // An empty notice removes both the notice and its separator.
  line.SetOptionsNotice("");
  line.ClearJoin();
  EXPECT_EQ(line.text(), "No files in the list");
}

using StatusLineWindowTest = GuiTest;

// The two files hold 3 and 4 bytes, so 7 bytes in all, and the missing path is counted apart.
TEST_F(StatusLineWindowTest, AfterAJoinTheLineSaysWhatWentIntoWhichFile) {
  auto form = LoadForm();
  const std::string out = root_.Dir("out");
  form->Text2->setText(QString::fromStdString(out));
  form->ListView1->rows().AppendRows(
      {root_.File("a.txt", "a\r\n"), root_.File("b.txt", "bb\r\n"), root_ / "missing.txt"});
  QCoreApplication::processEvents();
  EXPECT_EQ(form->StatusLine1->text(), "3 files, 7 bytes, 1 not found");
  // A refused join leaves the line as it is.
  form->Text2->setText(QString::fromStdString(root_ / "nowhere"));
  EXPECT_EQ(form->PushButton8_Click(), JoinOutcome::kRefused);
  EXPECT_EQ(form->StatusLine1->text(), "3 files, 7 bytes, 1 not found");

  form->Text2->setText(QString::fromStdString(out));
  // Only the two files that exist go into the output, so it reads "2 of 3 files" at 7 bytes. The
  // time is matched with \d+ ms since it varies from run to run.
  EXPECT_EQ(form->PushButton8_Click(), JoinOutcome::kDone);
  const QRegularExpression expected(QRegularExpression::anchoredPattern(
      "3 files, 7 bytes, 1 not found   \\|   Joined 2 of 3 files into " +
      QRegularExpression::escape(QString::fromStdString(out)) + "/joined.txt: 7 bytes in \\d+ ms"));
  EXPECT_TRUE(expected.match(form->StatusLine1->FullText()).hasMatch())
      << form->StatusLine1->FullText().toStdString();
}

TEST_F(StatusLineWindowTest, AnImportsFilesAreCountedOnceItHasAddedThem) {
  auto form = LoadForm();
  for (const char* name : {"tree/a.txt", "tree/b.txt", "tree/sub/c.txt"}) root_.File(name, "12");
  // What the line says at each pass of the event loop while the import yields.
  QStringList during;
  // A zero-interval timer fires on passes of the event loop, so it samples the line at the
  // import's yields, recording only while work runs.
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (form->work().IsWorkRunning()) during << form->StatusLine1->text();
  });
  probe.start(0);
  // The scripted answers give the file type asked for and the folder browsed to.
  dialogs_.input_answers = {"txt"};
  dialogs_.browse_answers = {QString::fromStdString(root_ / "tree")};
  form->PushButton3->click();
  probe.stop();
  ASSERT_FALSE(during.isEmpty()) << "the import did not yield";
  for (const QString& text : during) {
    EXPECT_TRUE(text == "No files in the list" || text.endsWith(" counting sizes…"))
        << text.toStdString();
  }
  // Three files of 2 bytes each make 6 bytes once the loop has caught up.
  for (int pass = 0; pass < 20; ++pass) QCoreApplication::processEvents();
  EXPECT_EQ(form->StatusLine1->text(), "3 files, 6 bytes");
}

// The tally is handed straight to the run, with no join performed. The note names only file names,
// listing the first three fallback files and "and 1 more" for the fourth.
TEST_F(StatusLineWindowTest, TheRunsEncodingNotesShowByFileNameAfterTheJoin) {
  auto form = LoadForm();
  const std::string output = root_.Dir("out") + "/joined.txt";
  WindowJoinRun run(form->join_run_parts(), output, 4);
  JoinTally tally;
  tally.files = 4;
  tally.files_in = 4;
  tally.encoding_notes.fallback = "WINDOWS-1252";
  tally.encoding_notes.by_fallback = {"/in/a.txt", "/in/b.txt", "/in/c.txt", "/in/d.txt"};
  tally.encoding_notes.unreadable = {{"/in/e.txt", "SHIFT_JIS", 2}};
  run.JoinEnded(tally);
  const QString first = "4 files read as Windows-1252 by default: a.txt, b.txt, c.txt and 1 more";
  EXPECT_TRUE(form->StatusLine1->FullText().endsWith(
      "\n" + first + "\n2 bytes in e.txt could not be read as Shift_JIS"))
      << form->StatusLine1->FullText().toStdString();
  EXPECT_EQ(form->StatusLine1->toolTip(), form->StatusLine1->FullText());
}

// The message handler sleeps 1200 ms. Had the time been taken after the box, it would read in
// seconds ("1.2 s" or more). A text ending in " ms" shows the clock stopped before "Done." opened.
TEST_F(StatusLineWindowTest, TheJoinsTimeEndsBeforeDoneWaitsForTheUser) {
  auto form = LoadForm();
  form->Text2->setText(QString::fromStdString(root_.Dir("out")));
  form->ListView1->rows().AppendRow(root_.File("a.txt", "a\r\n"));
  // The user reads "Done." for a while.
  dialogs_.on_message = [](const ScriptedDialogs::MessageCall&) { QTest::qSleep(1200); };
  EXPECT_EQ(form->PushButton8_Click(), JoinOutcome::kDone);
  EXPECT_TRUE(form->StatusLine1->JoinText().endsWith(" ms"))
      << form->StatusLine1->JoinText().toStdString();
}

}  // namespace
}  // namespace weftline::testing
