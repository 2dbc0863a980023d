// Joins of compressed files read as the text they hold, through the Start Joining command, the
// preview and the horizontal join's budget, on real files.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "engine/horizontal_join.h"
#include "engine/join_preview.h"
#include "engine/start_joining.h"
#include "tests/support/compressed.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

using testing::Compressed;

constexpr Compression kFormats[] = {Compression::kGzip, Compression::kBzip2, Compression::kXz,
                                    Compression::kZstd};

std::string Lines(int count, const std::string& end, const std::string& word = "line ") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += word + std::to_string(i) + end;
  return text;
}

// Texts whose marks and line ends take every way through the readers: CR LF lines (which a
// plain file has copied by offsets), LF lines longer than a read buffer, a UTF-16 file, a UTF-8
// file with its mark (cut at CR LF only), blank lines, and an empty text.
std::vector<std::string> Texts() {
  std::string utf16 = "\xFF\xFE";
  AppendUtf16Le(utf16, "h\r\n\xC3\xA9t\xC3\xA9\r\nlast");
  return {
      Lines(3000, "\r\n", "crlf "),
      Lines(40000, "\n", "a longer line of text, number "),
      utf16,
      "\xEF\xBB\xBF"
      "u1\r\nu2\nstill u2\r\n",
      "x\r\n\r\n  \r\ny\rz",
      "",
  };
}

struct Setting {
  const char* name;
  bool horizontal = false;
  bool remove_blank = false;
  JoinOptions options;
};

std::vector<Setting> Settings() {
  std::vector<Setting> settings(4);
  settings[0].name = "vertical";
  settings[1].name = "vertical, blank lines removed, a banner, LF ends, header once";
  settings[1].remove_blank = true;
  settings[1].options.banner = true;
  settings[1].options.banner_pattern = "== {n}";
  settings[1].options.line_end = LineEnd::kLf;
  settings[1].options.skip_lines = 1;
  settings[2].name = "horizontal";
  settings[2].horizontal = true;
  settings[3].name = "horizontal, aligned";
  settings[3].horizontal = true;
  settings[3].options.align_columns = true;
  return settings;
}

struct Joined {
  std::string output;
  std::vector<KeptRow> preview;
  std::vector<std::string> reports;
};

// The join of `paths` with `setting`, into `dir`, and its preview.
Joined Join(const std::vector<std::string>& paths, const Setting& setting, bool decompress,
            const testing::TempDir& dir) {
  testing::TestWindow window;
  window.rows = paths;
  window.output_folder = dir.path();
  window.vertical = !setting.horizontal;
  window.horizontal = setting.horizontal;
  window.remove_blank = setting.remove_blank;
  window.separator = ",";
  window.options = setting.options;
  window.options.decompress = decompress;
  Joined joined;
  joined.preview = PreviewJoin(window, window, 100000).rows;
  StartJoiningCommand().Run(window);
  joined.output = testing::ReadBytes(dir / "joined.txt");
  joined.reports = window.reports;
  return joined;
}

TEST(CompressedJoin, EveryFormatJoinsAsItsTextDoesInBothDirectionsAndThePreview) {
  const std::vector<std::string> texts = Texts();
  testing::TempDir plain;
  std::vector<std::string> plain_paths;
  for (std::size_t i = 0; i < texts.size(); ++i)
    plain_paths.push_back(plain.Write("t" + std::to_string(i) + ".txt", texts[i]));
  for (const Compression format : kFormats) {
    const std::string name(CompressionName(format));
    testing::TempDir packed;
    std::vector<std::string> packed_paths;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The longest text in two members, cut inside a line, as a log appended to after it was
      // compressed; the names say nothing of the format.
      const std::string& text = texts[i];
      const std::string bytes = i == 1 ? Compressed(format, text.substr(0, text.size() / 2 + 3)) +
                                             Compressed(format, text.substr(text.size() / 2 + 3), 1)
                                       : Compressed(format, text);
      packed_paths.push_back(packed.Write("t" + std::to_string(i), bytes));
    }
    for (const Setting& setting : Settings()) {
      SCOPED_TRACE(name + ", " + setting.name);
      testing::TempDir out_plain, out_packed;
      const Joined want = Join(plain_paths, setting, false, out_plain);
      const Joined got = Join(packed_paths, setting, true, out_packed);
      EXPECT_TRUE(got.reports.empty()) << got.reports.front();
      EXPECT_GT(want.output.size(), 1000000u);
      EXPECT_TRUE(got.output == want.output)
          << got.output.size() << " bytes, " << want.output.size() << " expected";
      EXPECT_TRUE(got.preview == want.preview);
    }
  }
}

TEST(CompressedJoin, AFileThatIsNotCompressedIsReadAsItIsWithTheOptionOn) {
  using namespace std::string_literals;
  testing::TempDir dir;
  // Starts that come near a format's magic bytes, and files too short to hold any.
  const std::vector<std::string> paths = {
      dir.Write("a", "BZh is how this line starts\r\n"),
      dir.Write("b", "\x1F"),
      dir.Write("c", ""),
      dir.Write("d",
                "\xFD"
                "7zX\r\nnot xz\n"),
      dir.Write("e", "\xFF\xFEq\0\r\0\n\0"s),
      dir.Write("f", "(\xB5/ no zstd\n"),
  };
  for (const Setting& setting : Settings()) {
    SCOPED_TRACE(setting.name);
    testing::TempDir off, on;
    const Joined want = Join(paths, setting, false, off);
    const Joined got = Join(paths, setting, true, on);
    EXPECT_EQ(got.output, want.output);
    EXPECT_EQ(got.preview, want.preview);
    EXPECT_TRUE(got.reports.empty());
  }
  // With the option off, a compressed file is joined as the bytes it is, as it always was.
  const std::vector<std::string> gzip = {dir.Write("g.gz", Compressed(Compression::kGzip, "zz\n"))};
  testing::TempDir off;
  EXPECT_TRUE(Join(gzip, Settings()[0], false, off).output.starts_with("\x1F\x8B"));
}

TEST(CompressedJoin, ATruncatedFileKeepsTheLinesBeforeTheCutAndIsNamedWithTheReason) {
  testing::TempDir dir;
  const std::string text = Lines(20000, "\r\n");
  const std::string whole = Compressed(Compression::kGzip, text);
  const std::string cut = dir.Write("app.log.gz", whole.substr(0, whole.size() / 2));
  const std::string after = dir.Write("after.log", "after\r\n");

  // Vertical: the whole lines before the cut stay, the report names the file and the reason,
  // and the next file is joined.
  testing::TestWindow window;
  window.rows = {cut, after};
  window.output_folder = dir.path();
  window.options.decompress = true;
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
  const std::string out = testing::ReadBytes(dir / "joined.txt");
  ASSERT_TRUE(out.ends_with("\r\nafter\r\n"));
  const std::string kept = out.substr(0, out.size() - 7);
  EXPECT_GT(kept.size(), text.size() / 4);
  EXPECT_TRUE(text.starts_with(kept));
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_TRUE(window.reports[0].starts_with("truncated gzip input: " + cut + "\r\n"))
      << window.reports[0];

  // Horizontal: the same whole lines give the file's column, and the next file keeps its own.
  window.reports.clear();
  window.vertical = false;
  window.horizontal = true;
  EXPECT_EQ(StartJoiningCommand().Run(window), JoinOutcome::kDone);
  const std::string rows = testing::ReadBytes(dir / "joined.txt");
  ASSERT_TRUE(rows.starts_with("line 1after\r\nline 2\r\n"));
  EXPECT_EQ(rows.substr(0, 6) + rows.substr(11), kept);
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_TRUE(window.reports[0].starts_with("truncated gzip input: " + cut + "\r\n"))
      << window.reports[0];
}

// How many descriptors of this process are open on files in `folder`.
int OpenFilesIn(const std::string& folder) {
  int count = 0;
  DIR* fds = ::opendir("/proc/self/fd");
  while (const dirent* entry = ::readdir(fds)) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)).starts_with(folder + "/"))
      ++count;
  }
  ::closedir(fds);
  return count;
}

TEST(CompressedJoin, EachDecoderCountsTowardTheHorizontalJoinsBudget) {
  // Three files read side by side fit a budget of 2 MiB with gzip's small decoder; with xz's
  // dictionary of 256 KiB (preset 0) one fits 640 KiB, and the others are read from copies of
  // their text instead of being kept open; a dictionary of 8 MiB (preset 6) is more than the
  // budget holds at all: each such file is named and left out.
  const struct {
    Compression format;
    int level;
    std::size_t budget;
    int open_while_writing;
    const char* starts;
    std::size_t reports;
  } cases[] = {{Compression::kGzip, 6, 2 << 20, 3, "x1,x1,x1\r\nx2,x2,x2\r\n", 0},
               {Compression::kXz, 0, 640 << 10, 1, "x1,x1,x1\r\nx2,x2,x2\r\n", 0},
               {Compression::kXz, 6, 2 << 20, -1, "", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CompressionName(c.format));
    testing::TempDir in, out;
    testing::TestWindow window;
    for (int i = 0; i < 3; ++i)
      window.rows.push_back(
          in.Write("f" + std::to_string(i), Compressed(c.format, Lines(5000, "\n", "x"), c.level)));
    window.vertical = false;
    window.horizontal = true;
    window.separator = ",";
    window.output_folder = out.path();
    int most_open = -1;
    window.on_yield = [&] {
      if (window.progress_texts.back().starts_with("Processing string"))
        most_open = std::max(most_open, OpenFilesIn(in.path()));
    };
    JoinOptions options;
    options.decompress = true;
    ErrorTrap trap(window, procedure::kPushButton8Click);
    Pacer pacer(window);
    JoinOutput output(out / "joined.txt");
    SideBySideLimits limits;
    limits.buffer_budget = c.budget;
    EXPECT_TRUE(JoinFilesHorizontal(output, window, window, trap, pacer, options, limits));
    EXPECT_EQ(most_open, c.open_while_writing);
    EXPECT_TRUE(testing::ReadBytes(out / "joined.txt").starts_with(c.starts));
    ASSERT_EQ(window.reports.size(), c.reports);
    for (const std::string& report : window.reports)
      EXPECT_TRUE(report.starts_with("needs 9 MiB of memory to decompress; decompress it first: "))
          << report;
  }
}

// Joins `rows` side by side with commas into `out`, decompressing, within `limits`; returns
// the reports.
std::vector<std::string> JoinCompressedSideBySide(const std::vector<std::string>& rows,
                                                  const testing::TempDir& out,
                                                  const SideBySideLimits& limits = {}) {
  testing::TestWindow window;
  window.rows = rows;
  window.vertical = false;
  window.horizontal = true;
  window.separator = ",";
  window.output_folder = out.path();
  JoinOptions options;
  options.decompress = true;
  ErrorTrap trap(window, procedure::kPushButton8Click);
  Pacer pacer(window);
  JoinOutput output(out / "joined.txt");
  JoinFilesHorizontal(output, window, window, trap, pacer, options, limits);
  return window.reports;
}

TEST(CompressedJoin, ManyCompressedFilesSideBySideTakeTheBudgetNotTheirText) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory hides the join's";
#endif
  // 40 bzip2 files of 4 MiB of short lines each: their decoders (3.7 MB each) fill the 32 MiB
  // budget after eight, and the rest must not be held in memory.
  testing::TempDir in, out;
  const std::string text = Lines(400000, "\n", "ab");
  const std::string bz = Compressed(Compression::kBzip2, text, 9);
  std::vector<std::string> rows;
  for (int i = 0; i < 40; ++i) rows.push_back(in.Write("f" + std::to_string(i) + ".bz2", bz));
  const long peak = testing::PeakKibOf([&] { return JoinCompressedSideBySide(rows, out).empty(); });
  EXPECT_GE(peak, 0);
  // The budget, the decoders' input buffers and what the copies are read through.
  EXPECT_LT(peak, 56 * 1024);
  const std::string joined = testing::ReadBytes(out / "joined.txt");
  std::string first_row = "ab1";
  for (int i = 1; i < 40; ++i) first_row += ",ab1";
  EXPECT_TRUE(joined.starts_with(first_row + "\r\n" + "ab2,")) << joined.substr(0, 200);
  EXPECT_EQ(std::count(joined.begin(), joined.end(), '\n'), 400000);
}

TEST(CompressedJoin, ACopyThatCannotBeWrittenIsNamedAndTheOthersJoin) {
  // Every file past the room for open files is read from a copy; a file size limit (which
  // stands for a full disk, as any user) refuses the large one's copy: it is named, and the
  // small one still joins. The copy lies in $TMPDIR and leaves nothing there.
  testing::TempDir in, out, tmp;
  const std::string big = in.Write("big.gz", Compressed(Compression::kGzip, Lines(200000, "\n")));
  const std::string small = in.Write("small.txt", "s1\ns2\n");
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{256 * 1024, 256 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    SideBySideLimits limits;
    limits.open_files = 0;
    std::string reports;
    for (const std::string& report : JoinCompressedSideBySide({big, small}, out, limits))
      reports += report.substr(0, report.find('\r')) + "\n";
    if (::write(pipe_fds[1], reports.data(), reports.size()) < 0) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string reports;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    reports.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(reports, "File too large (writing its copy in the temporary folder): " + big + "\n");
  EXPECT_EQ(testing::ReadBytes(out / "joined.txt"), "s1\r\ns2\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace weftline
