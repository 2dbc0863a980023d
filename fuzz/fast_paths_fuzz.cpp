// The line reader's fast paths against its plain line loop: the same bytes read line by line
// (AtEnd, ReadLine) and read as the vertical join reads them, passing CR LF lines as they lie
// (PassCrLfLines, TakePassed), copying lines that end in LF alone in one pass (CopyLfLines) and
// taking long lines in pieces, must give the same output, line for line. So must the join that
// keeps each line's end, which passes lines of every end; its output is the file itself (the
// decoded text of a marked one).
//
// Input: byte 0 picks the read buffer's size, byte 1 seeds the schedule (how many lines each
// call may take, whether a run of lines is passed over, whether passed bytes go through memory
// or the kernel's copy), the rest is the file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/file_handle.h"
#include "engine/line_reader.h"
#include "engine/line_writer.h"
#include "engine/text_marks.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"

namespace {

using weftline::LineCut;
using weftline::LineReader;
using weftline::LineWriter;

// Read buffers from the smallest a reader takes to the one every join uses: the 64-byte blocks
// of CR LF lines, the refills and the lines longer than a buffer fall at every place.
constexpr std::size_t kBufferSizes[] = {16,  63,   64,   65,    100,
                                        128, 1000, 4096, 65536, weftline::kFileBufferSize};

// The plain line loop: every line the reader gives, each ended with CR LF, or with `keep` with
// its own end. Counts the lines.
std::string PlainLines(const std::string& path, std::size_t buffer_size, bool keep, long& lines) {
  LineReader in = LineReader::Open(path, LineCut::kDecoded, buffer_size);
  std::string out;
  lines = 0;
  while (!in.AtEnd()) {
    out += in.ReadLine();
    out += keep ? in.LastLineEnd() : "\r\n";
    ++lines;
  }
  return out;
}

// Decisions drawn from the seed, the same for every run of one input.
class Schedule {
 public:
  explicit Schedule(std::uint8_t seed) : state_(0x9E3779B97F4A7C15ULL ^ seed) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 32);
  }
  // How many lines one call may take: mostly a few, at times up to the join's thousand.
  long Most() {
    const std::uint32_t r = Next();
    return r % 4 == 0 ? 1 + static_cast<long>(r % 1000) : 1 + static_cast<long>(r % 5);
  }
  bool OneIn(std::uint32_t n) { return Next() % n == 0; }

 private:
  std::uint64_t state_;
};

// The fast paths, as the vertical join takes them, into the file at `out_path`, each line with
// CR LF or, with `keep`, with its own end. Counts the lines.
void FastLines(const std::string& path, std::size_t buffer_size, Schedule& schedule, bool keep,
               const std::string& out_path, long& lines) {
  LineReader in = LineReader::Open(path, LineCut::kDecoded, buffer_size);
  LineWriter out(weftline::OpenFile(out_path, O_WRONLY | O_CREAT | O_TRUNC),
                 keep ? weftline::LineEnd::kKeep : weftline::LineEnd::kCrLf);
  // The bytes passed over go out from memory while they are at hand, or through the kernel's
  // copy from the file, the rest of what it did not copy read back from there.
  const auto write_passed = [&] {
    const LineReader::PassedBytes passed = in.TakePassed();
    if (passed.size == 0) return;
    if (passed.at_hand != nullptr && !schedule.OneIn(3)) {
      out.Write({passed.at_hand, passed.size});
      return;
    }
    std::size_t done = out.CopyFromFile(in.offset_file(), passed.offset, passed.size);
    std::string bytes;
    while (done < passed.size) {
      bytes.resize(passed.size - done);
      bytes.resize(
          weftline::ReadSomeAt(in.offset_file(), bytes.data(), bytes.size(), passed.offset + done));
      FUZZ_CHECK(!bytes.empty());
      out.Write(bytes);
      done += bytes.size();
    }
  };
  const std::function<void()> before_read = write_passed;
  bool passing = true;
  lines = 0;
  while (!in.AtEnd()) {
    const long most = schedule.Most();
    if (passing) {
      const long passed = in.PassCrLfLines(most, before_read, keep);
      FUZZ_CHECK(passed >= 0 && passed <= most);
      if (passed > 0) {
        lines += passed;
        continue;
      }
      passing = false;
    }
    // Whatever was passed over goes out before any other line.
    write_passed();
    // The join passes again after lines it leaves out; here, at times, after any line.
    passing = schedule.OneIn(4);
    const long copied = in.CopyLfLines(most, out);
    FUZZ_CHECK(copied >= 0 && copied <= most);
    if (copied > 0) {
      lines += copied;
      continue;
    }
    bool ends = false;
    while (!ends) out.Write(in.ReadLinePiece(ends));
    out.Write(keep ? in.LastLineEnd() : "\r\n");
    ++lines;
  }
  write_passed();
  out.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t buffer_size = kBufferSizes[data[0] % std::size(kBufferSizes)];
  Schedule schedule(data[1]);
  const std::string path = weftline::fuzz::RunFolder() + "/input.txt";
  const std::string out_path = weftline::fuzz::RunFolder() + "/output.txt";
  weftline::fuzz::WriteFile(path, weftline::fuzz::AsText(data + 2, size - 2));

  for (const bool keep : {false, true}) {
    long plain_lines = 0, fast_lines = 0;
    const std::string plain = PlainLines(path, buffer_size, keep, plain_lines);
    FastLines(path, buffer_size, schedule, keep, out_path, fast_lines);
    const std::string fast = weftline::fuzz::ReadFile(out_path);
    FUZZ_CHECK(fast_lines == plain_lines);
    FUZZ_CHECK(fast.size() == plain.size());
    FUZZ_CHECK(fast == plain);
    // Kept ends give a file without a mark back as it is.
    if (keep && !weftline::UnicodeMarkOf(weftline::fuzz::ReadFile(path))) {
      FUZZ_CHECK(fast == weftline::fuzz::ReadFile(path));
    }
  }
  return 0;
}
