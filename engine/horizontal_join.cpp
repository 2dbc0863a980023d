#include "engine/horizontal_join.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/paths.h"
#include "engine/join_progress.h"
#include "engine/text_file_reader.h"

namespace weftline {
namespace {

// Each file's share of the budget lies between these. Past 256 KiB a larger buffer reads no
// faster; below 16 KiB the reads cost more than the copying.
constexpr std::size_t kMinShare = 16 * 1024;
constexpr std::size_t kMaxShare = 64 * 1024;
// A file decoded by its mark reads through a text stream, whose read and decoding buffers and
// decoded text take about this much.
constexpr std::size_t kDecodedShare = 1024 * 1024;
// The counting pass reads every file through one buffer of this size.
constexpr std::size_t kCountBuffer = 256 * 1024;
// Descriptors left for everything else: the output, the one file being counted, and what the
// window opens while the join yields.
constexpr std::size_t kSpareDescriptors = 32;

// One input file: its lines counted, or held whole when there was no room to read it in step
// with the others.
struct Column {
  std::string path;
  std::string separator;  // the separator in force when its lines were added to the rows
  std::size_t lines = 0;
  LineCut cut = LineCut::kStream;
  std::size_t share = 0;
  std::optional<LineArray> held;
  std::optional<LineStream> stream;
};

// How many descriptors the process has open now; a guess when the system does not say.
std::size_t OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 64;
  std::size_t count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count;
}

// How many of `files` may be open at once, raising the soft open-file limit to the hard one
// when the current one leaves too little room.
std::size_t RoomForOpenFiles(std::size_t files) {
  const std::size_t in_use = OpenDescriptors() + kSpareDescriptors;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < in_use + files &&
      limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // An unlimited hard limit is refused as a soft one: ask for what the files need then.
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
      raised.rlim_cur = static_cast<rlim_t>(in_use + files);
      ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur == RLIM_INFINITY) return files;
  const auto soft = static_cast<std::size_t>(limit.rlim_cur);
  return soft > in_use ? soft - in_use : 0;
}

// Rows gathered for the output, handed to it in one piece. A row has a few short pieces per
// file, so appending one is a size check and a copy, inline, into bytes that are reused.
class RowBytes {
 public:
  explicit RowBytes(std::size_t capacity)
      : data_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {}

  __attribute__((always_inline)) void Append(std::string_view piece) {
    const std::size_t n = piece.size();
    if (n > capacity_ - size_) Grow(n);
    char* to = data_.get() + size_;
    const char* from = piece.data();
    size_ += n;
    // Fields and separators are mostly short: two overlapping copies of a fixed size cover
    // one, inline, where a library call would cost more than the copy itself.
    if (n == 1) {
      *to = *from;
    } else if (n >= 32 && n <= 64) {
      CopyOverlapping<32>(to, from, n);
    } else if (n >= 16 && n < 32) {
      CopyOverlapping<16>(to, from, n);
    } else if (n >= 8 && n < 16) {
      CopyOverlapping<8>(to, from, n);
    } else {
      std::memcpy(to, from, n);
    }
  }
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }

 private:
  // Copies the `n` bytes at `from`, kPart <= n <= 2 * kPart, as the first and the last kPart.
  template <std::size_t kPart>
  __attribute__((always_inline)) static void CopyOverlapping(char* to, const char* from,
                                                             std::size_t n) {
    char first[kPart];
    char last[kPart];
    std::memcpy(first, from, kPart);
    std::memcpy(last, from + n - kPart, kPart);
    std::memcpy(to, first, kPart);
    std::memcpy(to + n - kPart, last, kPart);
  }
  // Makes room for `more` bytes after those held: a row longer than the capacity.
  __attribute__((noinline)) void Grow(std::size_t more) {
    const std::size_t capacity = std::max(capacity_ * 2, size_ + more);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// Rows are handed to the output once they fill this much: a piece this large goes to the file
// in one write, not copied through the output's own buffer, which has the same size.
constexpr std::size_t kRowBytes = 256 * 1024;

// Line j of `column`, or nothing once its file has run out; a read failure is reported through
// `trap` and ends the file.
__attribute__((always_inline)) inline std::optional<std::string_view> NextLine(Column& column,
                                                                               std::size_t j,
                                                                               ErrorTrap& trap) {
  if (column.stream) {
    try {
      return column.stream->Next();
    } catch (...) {
      trap.ReportCurrentFailure(column.path);
      return std::nullopt;
    }
  }
  if (column.held && j < column.held->size()) return (*column.held)[j];
  return std::nullopt;
}

// True when `column`, which gave a line (`gave`) on row j, has more for later rows. One that
// has not is let go: its memory and descriptor are not needed for later rows.
inline bool GoesOn(Column& column, bool gave, std::size_t j) {
  if (gave && column.lines > j + 1) return true;
  column.held.reset();
  column.stream.reset();
  return false;
}

// Appends row j, without its end, to `row`: the line of every file in `active` (indexes into
// `columns`) that still has one, separated by the later file's separator; with
// `kAlignColumns` every column gives a field, empty once its file has run out. Drops from
// `active` the files that have no more. Returns true when any file gave a line.
template <bool kAlignColumns>
bool AppendRow(std::vector<Column>& columns, std::vector<std::size_t>& active, std::size_t j,
               ErrorTrap& trap, RowBytes& row) {
  bool any = false;
  std::size_t keep = 0;
  if constexpr (kAlignColumns) {
    std::size_t a = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      Column& column = columns[k];
      if (k > 0) row.Append(column.separator);
      if (a == active.size() || active[a] != k) continue;
      ++a;
      const std::optional<std::string_view> line = NextLine(column, j, trap);
      if (line) {
        row.Append(*line);
        any = true;
      }
      if (GoesOn(column, line.has_value(), j)) active[keep++] = k;
    }
  } else {
    for (const std::size_t k : active) {
      Column& column = columns[k];
      const std::optional<std::string_view> line = NextLine(column, j, trap);
      if (line) {
        if (any) row.Append(column.separator);
        row.Append(*line);
        any = true;
      }
      if (GoesOn(column, line.has_value(), j)) active[keep++] = k;
    }
  }
  active.resize(keep);
  return any;
}

}  // namespace

bool JoinFilesHorizontal(const std::string& output_path, JoinWindow& window, ErrorTrap& trap,
                         Pacer& pacer, const SideBySideLimits& limits) {
  const OutputFolder folder(output_path);
  JoinOutput output(folder);
  return JoinFilesHorizontal(output, window, trap, pacer, false, limits);
}

bool JoinFilesHorizontal(JoinOutput& output, JoinWindow& window, ErrorTrap& trap, Pacer& pacer,
                         bool align_columns, const SideBySideLimits& limits, JoinTally* tally) {
  JoinTally tally_ignored;
  JoinTally& told = tally ? *tally : tally_ignored;
  const std::string& output_path = output.path();
  // A preview needs no count: it writes rows until it has enough or the files run out.
  const bool counting = !output.in_memory();
  constexpr std::size_t kUncounted = static_cast<std::size_t>(-1);
  TextFileReader reader;
  std::vector<Column> columns;
  std::string separator;

  // Counting: every file's lines, remembering its separator. Files read in step later share
  // the budget; once it or the room for open files is spent, the rest are read whole now.
  const int count = window.RowCount();
  const std::size_t files = count > 0 ? static_cast<std::size_t>(count) : 0;
  told.files = count;
  const std::size_t share =
      std::clamp(limits.buffer_budget / std::max<std::size_t>(files, 1), kMinShare, kMaxShare);
  std::size_t budget_left = limits.buffer_budget;
  std::size_t open_left = limits.open_files ? *limits.open_files : RoomForOpenFiles(files);
  MappedVector<char> scratch;
  for (int i = 1; i <= count; ++i) {
    try {
      Column column;
      column.path = window.RowText(i);
      const std::string& path = column.path;
      ShowFileShare(window, i);
      window.SetProgressText(ProcessingText(path));
      pacer.MaybeYield();
      // A stop while the files are counted ends the join before it writes anything.
      if (pacer.Stopped()) return true;
      window.SetBusyPointer(true);
      if (output.IsFile(path)) throw Failure("The file to join is the output file", path);
      AboutPath(path, [&] {
        // A stream can be read once only: it is held whole, its mark read from memory.
        if (IsStreamInput(path)) {
          column.held = reader.ReadStreamLines(path);
          column.lines = column.held->size();
          return;
        }
        column.cut = reader.DetectLineCut(path);
        column.share = column.cut == LineCut::kDecoded ? kDecodedShare : share;
        if (open_left > 0 && column.share <= budget_left) {
          if (scratch.size() == 0) scratch.resize(kCountBuffer);
          column.lines = counting ? reader.CountFileLines(path, column.cut, scratch) : kUncounted;
          --open_left;
          budget_left -= column.share;
        } else {
          column.held = reader.ReadFileLines(path);
          column.lines = column.held->size();
        }
      });
      // Lines after the first file's go onto existing rows: the separator is read then.
      if (!columns.empty()) {
        if (std::optional<std::string> chosen = window.SelectedSeparator()) separator = *chosen;
      }
      column.separator = separator;
      columns.push_back(std::move(column));
    } catch (...) {
      trap.ReportCurrentFailure();
    }
  }
  scratch = MappedVector<char>();

  // Writing: row j holds line j of every file that still has one. A file that no longer
  // opens, fails to read or ends before its count contributes nothing from there on.
  std::size_t rows = 0;
  std::vector<std::size_t> active;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    Column& column = columns[k];
    rows = std::max(rows, column.lines);
    if (!column.held) {
      try {
        column.stream = AboutPath(
            column.path, [&] { return LineStream::Open(column.path, column.cut, column.share); });
      } catch (...) {
        trap.ReportCurrentFailure();
        continue;
      }
    }
    active.push_back(k);
  }
  // The files that give the rows their lines; one that fails on the way stays in part.
  told.files_in = static_cast<int>(active.size());
  const bool unicode = reader.UnicodeFlag();
  const std::string status_suffix = " in file " + FileNameFromPath(output_path);
  const std::string_view line_end = LineEndBytes(output.line_end());
  // Counted rows are gathered with their ends and handed over in large pieces, the room past
  // the mark taking the row that crosses it; a preview's go one at a time, each as a line,
  // and none is left over.
  RowBytes row(counting ? kRowBytes + 4096 : 4096);
  // Rows gathered and not yet handed over.
  std::uint64_t rows_held = 0;
  auto hand_over = [&] {
    if (!counting || row.size() == 0) return;
    output.stream().Write(row.view());
    row.clear();
    told.rows += std::exchange(rows_held, 0);
  };
  try {
    for (std::size_t j = 0; j < rows && !output.Full(); ++j) {
      if (pacer.DueInLoop()) {
        hand_over();
        output.Flush();
        pacer.Yield();
        // A stop keeps the rows written so far, each of them whole.
        if (pacer.Stopped()) break;
      }
      const bool any = align_columns ? AppendRow<true>(columns, active, j, trap, row)
                                     : AppendRow<false>(columns, active, j, trap, row);
      // Uncounted, the rows end with the files.
      if (!counting && !any) break;
      if (!output.is_open()) output.Open(unicode);
      if (counting) {
        row.Append(line_end);
        ++rows_held;
        if (row.size() >= kRowBytes) hand_over();
      } else {
        output.stream().WriteLine(row.view());
        row.clear();
        ++told.rows;
      }
      if (j % 1000 == 0)
        window.SetProgressText("Processing string " + std::to_string(j) + status_suffix);
    }
    hand_over();
    output.Close();
  } catch (...) {
    trap.ReportCurrentFailure(output_path);
    return false;
  }
  return true;
}

}  // namespace weftline
