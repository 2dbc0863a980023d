#include "engine/vertical_join.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "engine/line_reader.h"
#include "engine/line_writer.h"
#include "tests/support/compressed.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_window.h"

namespace weftline {
namespace {

using namespace std::string_literals;

struct JoinCase {
  const char* name;
  std::vector<std::string> inputs;
  bool add_enter;
  bool remove_blank;
  std::string expected;
};

// Joins the inputs as the Start Joining command does, file by file, and returns the output.
std::string JoinAll(const testing::TempDir& dir, const std::vector<std::string>& inputs,
                    bool add_enter, bool remove_blank, testing::TestWindow& window) {
  JoinOutput output(dir / "joined.txt");
  Pacer pacer(window);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string path = dir.Write("in" + std::to_string(i) + ".txt", inputs[i]);
    AppendFileToOutput(path, output, add_enter, remove_blank, window, window, pacer);
  }
  output.Close();
  return testing::ReadBytes(dir / "joined.txt");
}

TEST(AppendFileToOutput, WritesFilesOneAfterAnotherWithTheEnterOptions) {
  const JoinCase cases[] = {
      {"final line gets CR LF", {"1\r\n2\r\n", "3"}, false, false, "1\r\n2\r\n3\r\n"},
      {"add enter after every file", {"1\r\n2\r\n", "3"}, true, false, "1\r\n2\r\n\r\n3\r\n\r\n"},
      {"remove blank lines anywhere", {"x\r\n\r\n   \r\ny\r\n\r\n"}, false, true, "x\r\ny\r\n"},
      {"a tab is not blank", {"x\r\n\t\r\ny"}, false, true, "x\r\n\t\r\ny\r\n"},
      {"own spaces kept", {"  lead\r\n"}, false, true, "  lead\r\n"},
      {"remove keeps the added enter", {"a\r\n\r\n", "b"}, true, true, "a\r\n\r\nb\r\n\r\n"},
      {"empty file gives nothing", {"", "a"}, false, false, "a\r\n"},
      {"empty file with add enter", {""}, true, false, "\r\n"},
      {"LF and CR terminators become CR LF", {"a\nb\rc"}, false, false, "a\r\nb\r\nc\r\n"},
      {"UTF-8 mark copied as bytes",
       {"\xEF\xBB\xBFhi\n", "\xEF\xBB\xBFyo"},
       false,
       false,
       "\xEF\xBB\xBFhi\r\n\xEF\xBB\xBFyo\r\n"},
      {"NUL and invalid UTF-8 copied", {"a\0\xFF\xC3\n"s}, false, false, "a\0\xFF\xC3\r\n"s},
      {"unmarked UTF-16 bytes copied unchanged", {"h\0\n\0"s}, false, false, "h\0\r\n\0\r\n"s},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::TestWindow window;
    EXPECT_EQ(JoinAll(dir, c.inputs, c.add_enter, c.remove_blank, window), c.expected) << c.name;
    EXPECT_TRUE(window.reports.empty()) << c.name;
  }
}

// `text` as UTF-16 little-endian bytes after its mark.
std::string MarkedUtf16Le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// `text` as UTF-32 big-endian bytes after its mark.
std::string MarkedUtf32Be(std::u32string_view text) {
  std::string bytes = "\0\0\xFE\xFF"s;
  for (const char32_t unit : text) {
    for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>((unit >> shift) & 0xFF);
  }
  return bytes;
}

TEST(AppendFileToOutput, WritesUtf16AndUtf32FilesAsUtf8Lines) {
  // A blank line, an all-spaces line, each line end, a character beyond U+FFFF (a surrogate
  // pair in UTF-16) and a last line without a terminator.
  const std::string utf16 = MarkedUtf16Le(u"h\u00E9\r\n\r\n  \n\u20AC\rx\U0001F600");
  const std::string utf32 = MarkedUtf32Be(U"z\n\u00E9\r\n");
  const JoinCase cases[] = {
      {"lines as they are",
       {utf16, utf32},
       false,
       false,
       "h\xC3\xA9\r\n\r\n  \r\n\xE2\x82\xAC\r\nx\xF0\x9F\x98\x80\r\nz\r\n\xC3\xA9\r\n"},
      {"blank lines removed, an enter after each file",
       {utf16, utf32},
       true,
       true,
       "h\xC3\xA9\r\n\xE2\x82\xAC\r\nx\xF0\x9F\x98\x80\r\n\r\nz\r\n\xC3\xA9\r\n\r\n"},
      {"between files that keep their bytes",
       {"\xEF\xBB\xBF"
        "a\xFF\n",
        MarkedUtf16Le(u"b"), "c\0"s},
       false,
       false,
       "\xEF\xBB\xBF"
       "a\xFF\r\nb\r\nc\0\r\n"s},
      {"only a mark gives no line",
       {MarkedUtf16Le(u""), MarkedUtf32Be(U"")},
       true,
       false,
       "\r\n\r\n"},
      // Decoded text is always valid UTF-8: one replacement for each unit that stands for no
      // character, and one for a unit cut short by the end of the file.
      {"lone surrogates",
       {MarkedUtf16Le(u"a\xD801\nb\xDC00"), MarkedUtf16Le(u"\xDC00\xD83D\xDE00\xD83D")},
       false,
       false,
       "a\xEF\xBF\xBD\r\nb\xEF\xBF\xBD\r\n\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD\r\n"},
      {"surrogate values of UTF-32",
       {MarkedUtf32Be(U"s") + "\0\0\xD8\x00\0\0\xDF\xFF"s},
       false,
       false,
       "s\xEF\xBF\xBD\xEF\xBF\xBD\r\n"},
      {"a cut last unit",
       {MarkedUtf16Le(u"x") + "y", MarkedUtf32Be(U"z") + "\0\0\0"s, MarkedUtf32Be(U"") + "w"},
       false,
       false,
       "x\xEF\xBF\xBD\r\nz\xEF\xBF\xBD\r\n\xEF\xBF\xBD\r\n"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::TestWindow window;
    EXPECT_EQ(JoinAll(dir, c.inputs, c.add_enter, c.remove_blank, window), c.expected) << c.name;
    EXPECT_TRUE(window.reports.empty()) << c.name;
  }
}

TEST(AppendFileToOutput, ShowsTheLineCountEveryThousandLines) {
  // Lines ending in CR LF are copied without being read one by one; their count shows alike,
  // also where the file is too big for one read.
  struct Case {
    const char* name;
    std::string line;
  } cases[] = {
      {"LF", "line\n"},
      {"CR LF", "line\r\n"},
      {"CR LF, beyond one read", std::string(150, 'x') + "\r\n"},
      {"LF, beyond one read", std::string(150, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::TestWindow window;
    std::string many, fewer, exact;
    for (int i = 0; i < 2500; ++i) many += c.line;
    for (int i = 0; i < 999; ++i) fewer += c.line;
    for (int i = 0; i < 1000; ++i) exact += c.line;
    JoinAll(dir, {many, fewer, exact}, false, false, window);
    EXPECT_EQ(window.progress_texts,
              (std::vector<std::string>{"Processing string 1000 in file in0.txt",
                                        "Processing string 2000 in file in0.txt",
                                        "Processing string 1000 in file in2.txt"}))
        << c.name;
    EXPECT_EQ(window.yields, 3) << c.name;
  }
}

TEST(AppendFileToOutput, OutputOnDiskIsCompleteAtEveryYield) {
  for (const std::string& line :
       {"0123456789\n"s, "0123456789\r\n"s, std::string(100, 'y') + "\r\n"}) {
    testing::TempDir dir;
    testing::TestWindow window;
    std::string many;
    for (int i = 0; i < 3000; ++i) many += line;
    const std::size_t written = line.size() + (line[line.size() - 2] == '\r' ? 0 : 1);
    std::vector<std::size_t> sizes;
    window.on_yield = [&] { sizes.push_back(testing::ReadBytes(dir / "joined.txt").size()); };
    JoinAll(dir, {many}, false, false, window);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{999 * written, 1999 * written, 2999 * written}))
        << line.size();
  }
}

// What a vertical join writes for a file without a UTF-16 or UTF-32 mark, worked out on its
// own: every line, ended at CR LF, LF or CR, followed by CR LF.
std::string LinesEndedWithCrLf(std::string_view bytes) {
  std::string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      out.append(bytes.substr(at)).append("\r\n");
      break;
    }
    out.append(bytes.substr(at, end - at)).append("\r\n");
    at = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return out;
}

// About `size` bytes of lines of every length from 0 to 299, each ending in CR LF: over
// several reads, so that line ends fall on every place of a read's edge.
std::string CrLfLines(std::size_t size) {
  std::string bytes;
  for (int i = 0; bytes.size() < size; ++i)
    bytes +=
        std::string(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26)) + "\r\n";
  return bytes;
}

// The file system type that the output seems to lie on while a guard below says so.
long seeming_type = 0;
long SeemingType(int) { return seeming_type; }

constexpr long kNfs = 0x6969;
constexpr long kExt4 = 0xEF53;

// Puts `copy` in place of the kernel's copy for the life of the guard, and has the files that
// writers open meanwhile lie on a file system of type `type`: the network file system that
// copies on its server, unless told otherwise.
class KernelCopyGuard {
 public:
  explicit KernelCopyGuard(KernelCopy copy, long type = kNfs)
      : replaced_(ReplaceKernelCopy(copy)), replaced_type_(ReplaceFileSystemType(SeemingType)) {
    seeming_type = type;
  }
  ~KernelCopyGuard() {
    ReplaceKernelCopy(replaced_);
    ReplaceFileSystemType(replaced_type_);
  }

 private:
  KernelCopy replaced_;
  FileSystemTypeOf replaced_type_;
};

int kernel_copies = 0;

ssize_t CountedCopy(int in, off64_t* in_offset, int out, off64_t* out_offset, std::size_t size,
                    unsigned flags) {
  ++kernel_copies;
  return ::copy_file_range(in, in_offset, out, out_offset, size, flags);
}

struct CopyCase {
  const char* name;
  std::string bytes;
  int copies;  // whether the kernel copies: 1 yes, 0 no, -1 either
  std::optional<std::string> written = std::nullopt;  // when not LinesEndedWithCrLf(bytes)
};

std::vector<CopyCase> CopyCases() {
  const std::string body = CrLfLines(600 * 1024);
  std::string utf16 = "\xFF\xFE", utf16_lines;
  for (int i = 0; i < 100000; ++i) {
    utf16 += "a\0b\0\r\0\n\0"s;
    utf16_lines += "ab\r\n";
  }
  return {
      {"CR LF only", body, 1},
      {"CR LF only, a small file", "a\r\n\r\nb\r\n", 0},
      {"a lone CR after the first read", body + "x\ry\r\n" + body, 1},
      {"a lone CR first", "x\ry\r\n" + body, 0},
      {"a lone LF first", "x\n" + body, 0},
      {"a lone LF at the end", body + "end\n", 1},
      {"a CR LF split by a lone LF", body + "a\n\r\n", 1},
      {"no final line end", body + "tail", 1},
      {"a CR alone at the end", body + "tail\r", 1},
      {"a line longer than a read", std::string(700 * 1024, 'q') + "\r\n" + body, 1},
      {"empty", "", 0},
      {"only CR LF", "\r\n", 0},
      {"UTF-8 mark, copied", "\xEF\xBB\xBF" + body, 1},
      {"UTF-16 mark, decoded", utf16, 0, utf16_lines},
  };
}

TEST(AppendFileToOutput, KernelCopyWritesWhatTheLineByLineJoinWrites) {
  for (const bool add_enter : {false, true}) {
    for (const CopyCase& c : CopyCases()) {
      testing::TempDir dir;
      testing::TestWindow window;
      kernel_copies = 0;
      const KernelCopyGuard guard(CountedCopy);
      const std::string out = JoinAll(dir, {c.bytes, "next"}, add_enter, false, window);
      const std::string enter = add_enter ? "\r\n" : "";
      const std::string expected =
          c.written.value_or(LinesEndedWithCrLf(c.bytes)) + enter + "next\r\n" + enter;
      EXPECT_EQ(out.size(), expected.size()) << c.name;
      EXPECT_TRUE(out == expected) << c.name;
      if (c.copies >= 0) {
        EXPECT_EQ(kernel_copies > 0, c.copies == 1) << c.name;
      }
      EXPECT_TRUE(window.reports.empty()) << c.name;
    }
  }
}

TEST(AppendFileToOutput, CopiesLinesAtHandByTheKernelOnlyWhereTheServerCopies) {
  // A file of CR LF lines that one read takes whole: its lines are at hand when they are passed
  // over, and the kernel copies them only where the output's file system copies on its server.
  // The copy in place of the kernel's changes nothing of that choice.
  const std::string bytes = CrLfLines(200 * 1024);
  const struct {
    const char* name;
    long type;
    bool copies;
  } cases[] = {
      {"NFS", kNfs, true},
      {"SMB 3", 0xFE534D42, true},
      {"ext4", kExt4, false},
      {"unknown", 0, false},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::TestWindow window;
    kernel_copies = 0;
    const KernelCopyGuard guard(CountedCopy, c.type);
    EXPECT_TRUE(JoinAll(dir, {bytes}, false, false, window) == bytes) << c.name;
    EXPECT_EQ(kernel_copies > 0, c.copies) << c.name;
    EXPECT_TRUE(window.reports.empty()) << c.name;
  }
}

TEST(AppendFileToOutput, FindsALineEndOtherThanCrLfAtEveryPlace) {
  // Lines ending in CR LF, then one ending otherwise: at every place of the blocks in which the
  // join looks for line ends, and with a CR LF cut by the end of the lines before.
  std::string lines;
  for (int i = 0; lines.size() < 300; ++i)
    lines += std::string(static_cast<std::size_t>(i % 7), 'l') + "\r\n";
  std::vector<std::string> inputs;
  std::string expected;
  for (std::size_t at = 0; at < 200; ++at) {
    for (const char* end : {"\r", "\n", "\r\r", "\n\r", ""}) {
      inputs.push_back(lines.substr(0, at) + end + "tail\r\n" + lines);
      expected += LinesEndedWithCrLf(inputs.back());
    }
  }
  testing::TempDir dir;
  testing::TestWindow window;
  EXPECT_TRUE(JoinAll(dir, inputs, false, false, window) == expected);
  EXPECT_TRUE(window.reports.empty());
}

TEST(AppendFileToOutput, WritesLinesEndingInLfWholeAcrossEveryBuffer) {
  // Lines ending in LF of every length up to a few hundred bytes, past the size of one read
  // and of the output's buffer, then a line longer than both, a CR further on, and a last line
  // without its end.
  std::string lf_lines;
  for (int i = 0; lf_lines.size() < 700 * 1024; ++i)
    lf_lines +=
        std::string(static_cast<std::size_t>(i * 37 % 301), static_cast<char>('a' + i % 26)) + "\n";
  const std::string long_line = std::string(300 * 1024, 'L') + "\n";
  const std::vector<std::string> inputs = {
      lf_lines,
      lf_lines + long_line + lf_lines,
      lf_lines + "cr\r" + lf_lines,
      "first\n\n\nlast without end",
  };
  for (const bool add_enter : {false, true}) {
    testing::TempDir dir;
    testing::TestWindow window;
    std::string expected;
    for (const std::string& input : inputs) {
      expected += LinesEndedWithCrLf(input);
      if (add_enter) expected += "\r\n";
    }
    const std::string out = JoinAll(dir, inputs, add_enter, false, window);
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << add_enter;
    EXPECT_TRUE(window.reports.empty());
  }
}

int copy_errno = 0;
int copy_calls = 0;

ssize_t FailingCopy(int, off64_t*, int, off64_t*, std::size_t, unsigned) {
  errno = copy_errno;
  return -1;
}

// Copies a little, then fails.
ssize_t ShortCopy(int in, off64_t* in_offset, int out, off64_t* out_offset, std::size_t size,
                  unsigned flags) {
  if (copy_calls++ > 0) {
    errno = EXDEV;
    return -1;
  }
  return ::copy_file_range(in, in_offset, out, out_offset, std::min<std::size_t>(size, 4097),
                           flags);
}

// Says the input ended at once.
ssize_t EmptyCopy(int, off64_t*, int, off64_t*, std::size_t, unsigned) { return 0; }

TEST(AppendFileToOutput, FailedKernelCopyFallsBackWithoutLosingOrDoublingBytes) {
  struct Fallback {
    const char* name;
    KernelCopy copy;
    int error;
  } fallbacks[] = {
      {"another file system", FailingCopy, EXDEV},
      {"invalid", FailingCopy, EINVAL},
      {"no such call", FailingCopy, ENOSYS},
      {"not supported", FailingCopy, EOPNOTSUPP},
      {"copied in part", ShortCopy, 0},
      {"nothing copied", EmptyCopy, 0},
  };
  for (const Fallback& f : fallbacks) {
    for (const CopyCase& c : CopyCases()) {
      testing::TempDir dir;
      testing::TestWindow window;
      copy_errno = f.error;
      copy_calls = 0;
      const KernelCopyGuard guard(f.copy);
      const std::string out = JoinAll(dir, {c.bytes, "next"}, true, false, window);
      const std::string expected =
          c.written.value_or(LinesEndedWithCrLf(c.bytes)) + "\r\nnext\r\n\r\n";
      EXPECT_EQ(out.size(), expected.size()) << f.name << ", " << c.name;
      EXPECT_TRUE(out == expected) << f.name << ", " << c.name;
      EXPECT_TRUE(window.reports.empty()) << f.name << ", " << c.name;
    }
  }
}

TEST(AppendFileToOutput, JoinsASingleFiftyMegabyteLine) {
  testing::TempDir dir;
  testing::TestWindow window;
  const std::string line(50 * 1024 * 1024, 'z');
  const std::string out = JoinAll(dir, {line}, false, false, window);
  EXPECT_EQ(out.size(), line.size() + 2);
  EXPECT_EQ(out.substr(out.size() - 3), "z\r\n");
}

// A line longer than the read buffer, under every option that looks at lines: written as a
// short one is, passed on piece by piece.
TEST(AppendFileToOutput, WritesLongLinesAsShortOnesUnderEveryOption) {
  const std::string mib(1024 * 1024, 'q');
  const std::string spaces(1024 * 1024 + 7, ' ');
  // A CR LF that falls at every offset around the buffer's half, where a piece is cut.
  const std::string near_half(kFileBufferSize / 2 - 2, 'h');
  struct LongCase {
    const char* name;
    std::string input;
    bool remove_blank;
    int skip_lines;
    std::string expected;
  };
  const LongCase cases[] = {
      {"a long line without an end", mib, false, 0, mib + "\r\n"},
      {"long lines of each end", mib + "\n" + mib + "\r" + mib + "\r\nz", false, 0,
       mib + "\r\n" + mib + "\r\n" + mib + "\r\nz\r\n"},
      {"long blank line left out", "a\n" + spaces + "\nb", true, 0, "a\r\nb\r\n"},
      {"long blank line at the end left out", "a\n" + spaces, true, 0, "a\r\n"},
      {"long spaces before text kept", spaces + "x\n", true, 0, spaces + "x\r\n"},
      {"long spaces after text kept", "x" + spaces + "\n", true, 0, "x" + spaces + "\r\n"},
      {"long line skipped", mib + "\r\n" + mib + "\nlast", false, 1, mib + "\r\nlast\r\n"},
      {"CR LF just past the half", near_half + "ab\r\nc", false, 0, near_half + "ab\r\nc\r\n"},
      {"CR at the half", near_half + "a\r\nc" + mib, false, 0, near_half + "a\r\nc" + mib + "\r\n"},
      {"CR alone at the half", near_half + "a\rc" + mib, false, 0,
       near_half + "a\r\nc" + mib + "\r\n"},
  };
  for (const LineEnd end : {LineEnd::kCrLf, LineEnd::kLf}) {
    for (const auto& c : cases) {
      testing::TempDir dir;
      testing::TestWindow window;
      JoinOutput output(dir / "joined.txt", end);
      Pacer pacer(window);
      AppendOptions options;
      options.skip_lines = c.skip_lines;
      options.banner = "==> in <==";
      AppendFileToOutput(dir.Write("in", c.input), output, true, c.remove_blank, window, window,
                         pacer, options);
      output.Close();
      std::string expected = "==> in <==\r\n" + c.expected + "\r\n";
      if (end == LineEnd::kLf) {
        std::string lf;
        for (std::size_t i = 0; i < expected.size(); ++i) {
          if (expected.compare(i, 2, "\r\n") == 0) continue;
          lf += expected[i];
        }
        expected = lf;
      }
      const std::string out = testing::ReadBytes(dir / "joined.txt");
      EXPECT_TRUE(out == expected)
          << c.name << ": " << out.size() << " bytes, " << expected.size() << " expected";
      EXPECT_TRUE(window.reports.empty()) << c.name;
    }
  }
}

// A line of 192 MiB, from a pipe, a file or a gzip file, under every option that looks at
// lines: the join holds its read buffer, not the line.
TEST(AppendFileToOutput, HoldsNoMoreThanItsBufferOfALongLineFromAnySource) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory hides the join's";
#endif
  constexpr std::size_t kLine = 192 * 1024 * 1024;
  testing::TempDir dir;
  const std::string plain = dir / "line.txt";
  {
    std::ofstream file(plain, std::ios::binary);
    const std::string block(1024 * 1024, 'a');
    for (std::size_t i = 0; i < kLine / block.size(); ++i) file << block;
  }
  const std::string gz =
      dir.Write("line.gz", testing::Compressed(Compression::kGzip, testing::ReadBytes(plain), 1));
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Source {
    const char* name;
    std::string path;
  };
  const Source sources[] = {{"pipe", fifo}, {"file", plain}, {"gzip", gz}};
  for (const Source& source : sources) {
    for (const int option : {0, 1, 2, 3}) {
      const long peak = testing::PeakKibOf([&] {
        // The pipe's writer: a child of its own, so the join reads as it would from a command.
        AcceptStreamInputs({fifo});
        const pid_t writer = source.path == fifo ? ::fork() : -1;
        if (writer == 0) {
          const int fd = ::open(fifo.c_str(), O_WRONLY);
          const int in = ::open(plain.c_str(), O_RDONLY);
          char buffer[65536];
          for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) {
            if (::write(fd, buffer, static_cast<std::size_t>(n)) != n) break;
          }
          ::_exit(0);
        }
        testing::TestWindow window;
        Pacer pacer(window);
        const int null = ::open("/dev/null", O_WRONLY);
        JoinOutput output =
            JoinOutput::ToStream(null, "null", option == 0 ? LineEnd::kLf : LineEnd::kCrLf);
        AppendOptions options;
        options.decompress = true;
        if (option == 2) options.skip_lines = 1;
        if (option == 3) options.banner = "==> {name} <==";
        AppendFileToOutput(source.path, output, true, option == 1, window, window, pacer, options);
        output.Close();
        if (writer > 0) {
          ::kill(writer, SIGKILL);  // still waiting when the join failed to read
          ::waitpid(writer, nullptr, 0);
        }
        return window.reports.empty();
      });
      EXPECT_GE(peak, 0) << source.name << ", option " << option;
      EXPECT_LT(peak, 32 * 1024) << source.name << ", option " << option;
    }
  }
}

TEST(AppendFileToOutput, ALongLineCutShortByDamageIsTakenBackOut) {
  // Written piece by piece before the damage was found, the long line's start leaves the
  // output again: only whole lines of a damaged file are joined.
  testing::TempDir dir;
  testing::TestWindow window;
  std::string random_line;
  std::uint32_t seed = 1;
  for (int i = 0; i < 4 * 1024 * 1024; ++i) {
    seed = seed * 1103515245 + 12345;
    random_line += static_cast<char>('a' + (seed >> 16) % 26);
  }
  const std::string whole =
      testing::Compressed(Compression::kGzip, "a\nb\n" + random_line + "\nlast\n", 1);
  const std::string cut = dir.Write("cut.gz", whole.substr(0, whole.size() / 2));
  JoinOutput output(dir / "joined.txt");
  Pacer pacer(window);
  AppendOptions options;
  options.decompress = true;
  for (const bool remove_blank : {false, true}) {
    window.reports.clear();
    AppendFileToOutput(cut, output, false, remove_blank, window, window, pacer, options);
    ASSERT_EQ(window.reports.size(), 1u);
    EXPECT_TRUE(window.reports[0].starts_with("truncated gzip input: " + cut)) << window.reports[0];
  }
  AppendFileToOutput(dir.Write("next", "next\n"), output, false, false, window, window, pacer);
  output.Close();
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt"), "a\r\nb\r\na\r\nb\r\nnext\r\n");
}

TEST(AppendFileToOutput, MissingInputIsReportedOnceAndTheNextFileJoins) {
  testing::TempDir dir;
  testing::TestWindow window;
  const std::string output = dir / "joined.txt";
  JoinOutput out(output);
  Pacer pacer(window);
  EXPECT_TRUE(AppendFileToOutput(dir.Write("a", "a"), out, false, false, window, window, pacer));
  // A failed input ends only its own file: the caller goes on.
  EXPECT_TRUE(AppendFileToOutput(dir / "missing", out, true, false, window, window, pacer));
  // The report let other things run: the file already held what was joined before it.
  EXPECT_EQ(testing::ReadBytes(output), "a\r\n");
  EXPECT_TRUE(AppendFileToOutput(dir.Write("c", "c"), out, false, false, window, window, pacer));
  out.Close();
  EXPECT_EQ(testing::ReadBytes(output), "a\r\nc\r\n");
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.reports[0].substr(0, window.reports[0].find("Please")),
            "No such file or directory: " + dir / "missing" +
                "\r\n"
                "in Braidmill2021/08/31.Main.JoinFilesFSO at line 102\r\r");
}

TEST(AppendFileToOutput, AFileThatChangesWhileItIsReadIsReported) {
  // 200,000 lines, far more than one read; the file changes after the first 5,000 are joined.
  // Lines ending in CR LF are passed as they lie, those ending in LF read line by line.
  std::string lf, crlf;
  for (int r = 0; r < 200000; ++r) {
    lf += "line " + std::to_string(r) + "\n";
    crlf += "line " + std::to_string(r) + "\r\n";
  }
  const struct {
    const char* name;
    std::function<void(const std::string& path)> change;
  } changes[] = {
      {"cut short", [](const std::string& path) { ::truncate(path.c_str(), 400000); }},
      {"cut to nothing", [](const std::string& path) { ::truncate(path.c_str(), 0); }},
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more\n"; }},
      {"replaced",
       [](const std::string& path) {
         std::filesystem::copy_file(path, path + ".new");
         std::filesystem::rename(path + ".new", path);
       }},
  };
  for (const std::string* text : {&lf, &crlf}) {
    for (const auto& c : changes) {
      testing::TempDir dir;
      testing::TestWindow window;
      const std::string changed = dir.Write("changed", *text);
      window.on_yield = [&] {
        if (window.yields == 5) c.change(changed);
      };
      JoinOutput out(dir / "joined.txt");
      Pacer pacer(window);
      EXPECT_TRUE(AppendFileToOutput(changed, out, false, false, window, window, pacer)) << c.name;
      // The report ends that file only: the next one joins.
      EXPECT_TRUE(
          AppendFileToOutput(dir.Write("next", "next"), out, false, false, window, window, pacer));
      out.Close();
      ASSERT_EQ(window.reports.size(), 1u) << c.name;
      EXPECT_EQ(window.reports[0].substr(0, window.reports[0].find("Please")),
                "Changed while it was being joined: "s + changed +
                    "\r\nin Braidmill2021/08/31.Main.JoinFilesFSO at line 118\r\r")
          << c.name;
      EXPECT_TRUE(testing::ReadBytes(dir / "joined.txt").ends_with("\r\nnext\r\n")) << c.name;
    }
  }
  // Unchanged, the same file gives all its lines and no report.
  testing::TempDir dir;
  testing::TestWindow window;
  JoinOutput out(dir / "joined.txt");
  Pacer pacer(window);
  EXPECT_TRUE(AppendFileToOutput(dir.Write("same", lf), out, false, false, window, window, pacer));
  out.Close();
  EXPECT_TRUE(window.reports.empty());
  EXPECT_EQ(testing::ReadBytes(dir / "joined.txt").size(), crlf.size());
}

TEST(AppendFileToOutput, RefusesToReadTheFileItWrites) {
  testing::TempDir dir;
  testing::TestWindow window;
  const std::string output = dir / "joined.txt";
  JoinOutput out(output);
  Pacer pacer(window);
  AppendFileToOutput(dir.Write("a", "a\n"), out, false, false, window, window, pacer);
  // The same file named another way must not be read into itself.
  EXPECT_TRUE(
      AppendFileToOutput(dir.path() + "//joined.txt", out, false, false, window, window, pacer));
  out.Close();
  EXPECT_EQ(testing::ReadBytes(output), "a\r\n");
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.reports[0].rfind("The file to join is the output file: " + dir.path() +
                                        "//joined.txt\r\nin Braidmill2021/08/31.Main.JoinFilesFSO",
                                    0),
            0u)
      << window.reports[0];
}

TEST(AppendFileToOutput, OutputThatCannotBeOpenedIsReportedAtItsLine) {
  testing::TempDir dir;
  testing::TestWindow window;
  Pacer pacer(window);
  ::mkdir((dir / "joined.txt").c_str(), 0755);  // a folder where the output should be
  JoinOutput out(dir / "joined.txt");
  // The output fails for every file alike: the caller is told to stop.
  EXPECT_FALSE(AppendFileToOutput(dir.Write("a", "a"), out, false, false, window, window, pacer));
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.reports[0].substr(0, window.reports[0].find("Please")),
            "Is a directory: " + dir / "joined.txt" +
                "\r\nin Braidmill2021/08/31.Main.JoinFilesFSO at line 100\r\r");
}

TEST(AppendFileToOutput, ReadOnlyOutputFolderIsReported) {
  testing::TempDir dir;
  const std::string input = dir.Write("a", "a");
  ::chmod(input.c_str(), 0644);
  ::mkdir((dir / "ro").c_str(), 0555);
  ::chmod(dir.path().c_str(), 0755);
  // As a user, permission bits refuse; root would pass them, so the join runs unprivileged.
  const std::optional<std::string> report = testing::RunUnprivileged([&] {
    testing::TestWindow window;
    Pacer pacer(window);
    JoinOutput out(dir / "ro/joined.txt");
    AppendFileToOutput(input, out, false, false, window, window, pacer);
    return window.reports.size() == 1 ? window.reports[0] : std::string("no single report");
  });
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->rfind("Permission denied: " + dir / "ro/joined.txt" + "\r\n", 0), 0u)
      << *report;
  EXPECT_EQ(testing::ReadBytes(dir / "ro/joined.txt"), "<missing>");
}

TEST(AppendFileToOutput, UnreadableInputIsReportedWhenItsReadFails) {
  testing::TempDir dir;
  testing::TestWindow window;
  Pacer pacer(window);
  // A folder opens for reading but fails on the first read.
  ::mkdir((dir / "folder").c_str(), 0755);
  JoinOutput out(dir / "joined.txt");
  EXPECT_TRUE(AppendFileToOutput(dir / "folder", out, false, false, window, window, pacer));
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_EQ(window.reports[0].rfind("Is a directory: " + dir / "folder" + "\r\n", 0), 0u)
      << window.reports[0];
}

}  // namespace
}  // namespace weftline
