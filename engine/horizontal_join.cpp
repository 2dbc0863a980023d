#include "engine/horizontal_join.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/failure.h"
#include "common/file_version.h"
#include "common/paths.h"
#include "engine/csv_quoting.h"
#include "engine/input_decoding.h"
#include "engine/join_progress.h"
#include "engine/spill_file.h"
#include "engine/text_file_reader.h"
#include "engine/text_marks.h"

namespace weftline {
namespace {

// Each file's share of the budget lies between these: below 16 KiB the reads cost more than
// the copying, and a share past 64 KiB would spend the budget that lets later files be read in
// step rather than held whole.
constexpr std::size_t kMinShare = 16 * 1024;
constexpr std::size_t kMaxShare = 64 * 1024;
// A file decoded by its mark reads through a line reader whose read and decoding buffers and
// decoded text take about this much.
constexpr std::size_t kDecodedShare = 1024 * 1024;
// Descriptors left for everything else: the output, the one file being counted, and what the
// window opens while the join yields.
constexpr std::size_t kSpareDescriptors = 32;

// Lines counted for a file that the join reads until it runs out rather than counting: a
// preview's.
constexpr std::size_t kUncounted = static_cast<std::size_t>(-1);

// One input file: its lines counted, and read in step with the others from the file itself or,
// when there was no room for that or it can be read once only, from its text's copy in the
// spill file.
struct Column {
  std::string path;
  std::string separator;  // the separator in force when its lines were added to the rows
  std::size_t lines = 0;
  LineCut cut = LineCut::kStream;
  std::size_t share = 0;
  bool decompressed = false;  // read through a decoder: its text's size is not the file's
  bool spilled = false;       // read from the spill file, which nothing else changes
  // What the file was when its lines were counted: one read again to write its rows must
  // still be that file, unchanged, or its lines are no longer the ones counted.
  FileVersion counted;
  std::optional<LineReader> stream;
};

// The read buffer of a text read back from the spill file: a small part of the text, so that
// many small texts never take more than a fraction of their size, within `share`.
std::size_t SpilledShare(std::uint64_t size, std::size_t share) {
  const std::uint64_t part = std::max<std::uint64_t>(4096, size / 16);
  return static_cast<std::size_t>(std::min<std::uint64_t>({part, share, size + 16}));
}

// How many of the `lines` that `cut` gives of `text`, a text that ended early at damage, are
// whole: all but a last one that has no line end.
std::size_t WholeLines(const SpillFile& spill, const SpilledText& text, LineCut cut,
                       std::size_t lines) {
  if (text.size == 0) return 0;
  switch (cut) {
    case LineCut::kCrLf:
      // After the last CR LF comes a line cut short, or an empty one that no line end closed.
      return lines - 1;
    case LineCut::kStream: {
      const std::string last = spill.BytesOf(text, text.size - 1, 1);
      return last == "\n" || last == "\r" ? lines : lines - 1;
    }
    case LineCut::kDecoded: {
      const std::optional<UnicodeMark> mark = UnicodeMarkOf(spill.BytesOf(text, 0, 4));
      if (!mark) return lines - 1;
      const std::uint64_t unit = mark->utf32 ? 4 : 2;
      const std::uint64_t units = text.size - mark->size;
      if (units == 0) return 0;
      if (units % unit != 0) return lines - 1;
      const std::string last = spill.BytesOf(text, text.size - unit, unit);
      const char low = mark->big_endian ? last.back() : last.front();
      const bool only_low =
          std::count(last.begin(), last.end(), '\0') == static_cast<long>(unit - 1);
      return only_low && (low == '\n' || low == '\r') ? lines : lines - 1;
    }
  }
  return lines;
}

// Reads the file at `path` into `spill` (its text, decompressed when `decompress` says so and
// its decoder fits `decoder_limit`) and sets `column` to read it back from there. A failure to
// read it that came after some text leaves the whole lines before it, and goes to `damage`.
// Throws a Failure when the file cannot be opened or its copy cannot be written.
void SpillColumn(Column& column, const std::string& path, SpillFile& spill, TextFileReader& reader,
                 bool decompress, std::size_t decoder_limit, std::size_t share,
                 std::exception_ptr& damage) {
  struct stat status {};
  FileHandle file = OpenInput(path, status);
  const std::unique_ptr<ByteSource> source =
      OpenInputSource(std::move(file), status, decompress, decoder_limit);
  SpilledText text;
  try {
    text = spill.Copy(*source);
  } catch (const Failure& failure) {
    throw Failure(failure.reason() + " (writing its copy in the temporary folder)");
  }
  if (text.failure && text.size == 0) std::rethrow_exception(text.failure);
  column.cut = reader.LineCutOf(spill.BytesOf(text, 0, 4));
  column.share = SpilledShare(text.size, share);
  column.lines =
      LineReader::FromSource(spill.ReadBack(text, status), status, column.cut, column.share)
          .CountLines();
  if (text.failure) {
    column.lines = WholeLines(spill, text, column.cut, column.lines);
    damage = text.failure;
  }
  column.spilled = true;
  column.stream =
      LineReader::FromSource(spill.ReadBack(text, status), status, column.cut, column.share);
}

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

// The output as the rows reach it: opened, in the encoding chosen, by the first bytes handed
// over, which are already in that encoding.
class RowOutput {
 public:
  RowOutput(JoinOutput& output, bool unicode) : output_(output), unicode_(unicode) {}

  void Write(std::string_view bytes) { Stream().WriteEncoded(bytes); }
  // Where the next byte handed over will lie in the output.
  std::uint64_t Position() {
    Stream();
    return output_.Position();
  }
  // Takes everything from `position` on back out of the output.
  void CutBackTo(std::uint64_t position) { output_.CutBackTo(position); }

 private:
  LineWriter& Stream() {
    if (!output_.is_open()) output_.Open(unicode_);
    return output_.writer();
  }

  JoinOutput& output_;
  bool unicode_;
};

// Rows gathered for the output, handed to it in one piece. A row has a few short pieces per
// file, so appending one is a size check and a copy, inline, into bytes that are reused. A row
// that outgrows them goes to the output as it comes, a long field straight from where its file
// was read, so that no line is held twice.
class RowBytes {
 public:
  // Rows that outgrow `capacity` go to `output`; without one (a preview's), the bytes grow.
  RowBytes(std::size_t capacity, RowOutput* output)
      : data_(std::make_unique_for_overwrite<char[]>(capacity)),
        capacity_(capacity),
        output_(output) {}

  __attribute__((always_inline)) void Append(std::string_view piece) {
    const std::size_t n = piece.size();
    if (n > capacity_ - size_) return AppendLong(piece);
    char* to = data_.get() + size_;
    const char* from = piece.data();
    size_ += n;
    // Fields and separators are mostly short: two overlapping copies of a fixed size cover
    // one, inline, where a library call would cost more than the copy itself. An empty field
    // copies nothing: it may have no bytes to point at.
    if (n == 1) {
      *to = *from;
    } else if (n >= 32 && n <= 64) {
      CopyOverlapping<32>(to, from, n);
    } else if (n >= 16 && n < 32) {
      CopyOverlapping<16>(to, from, n);
    } else if (n >= 8 && n < 16) {
      CopyOverlapping<8>(to, from, n);
    } else if (n >= 4 && n < 8) {
      CopyOverlapping<4>(to, from, n);
    } else if (n >= 2 && n < 4) {
      CopyOverlapping<2>(to, from, n);
    } else if (n > 64) {
      std::memcpy(to, from, n);
    }
  }
  // Appends a separator; a preview's rows keep where it stands.
  __attribute__((always_inline)) void AppendSeparator(std::string_view separator) {
    const std::size_t start = size_;
    Append(separator);
    if (output_ == nullptr) MarkSeparator(start);
  }
  // Keeps that the bytes from `start` to the end are a separator, in a preview's rows.
  void MarkSeparator(std::size_t start) {
    if (size_ > start) separators_.emplace_back(start, size_ - start);
  }
  // Where the separators of a preview's row stand.
  std::vector<std::pair<std::size_t, std::size_t>> TakeSeparators() {
    return std::exchange(separators_, {});
  }
  // Appends the line end `end`, of one or two bytes.
  __attribute__((always_inline)) void AppendLineEnd(std::string_view end) {
    const std::size_t n = end.size();
    if (n > capacity_ - size_) return AppendLong(end);
    char* to = data_.get() + size_;
    size_ += n;
    to[0] = end[0];
    to[n - 1] = end[n - 1];
  }
  // Marks where the next row begins.
  void StartRow() {
    row_start_ = size_;
    row_handed_over_ = false;
  }
  // Takes the row begun back out, also what of it went to the output already.
  void DropRow() {
    separators_.clear();
    if (!row_handed_over_) {
      size_ = row_start_;
      return;
    }
    output_->CutBackTo(row_at_);
    size_ = row_start_ = 0;
    row_handed_over_ = false;
  }
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void clear() {
    size_ = row_start_ = 0;
    separators_.clear();
  }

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
  // Append for a piece that does not fit after the bytes held.
  __attribute__((noinline)) void AppendLong(std::string_view piece) {
    const std::size_t n = piece.size();
    if (output_ == nullptr) {
      const std::size_t capacity = std::max(capacity_ * 2, size_ + n);
      auto data = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(data.get(), data_.get(), size_);
      data_ = std::move(data);
      capacity_ = capacity;
    } else {
      // Everything held goes first, the start of this row included, which a dropped row then
      // takes back out of the output.
      if (!row_handed_over_) {
        row_at_ = output_->Position() + row_start_;
        row_handed_over_ = true;
      }
      output_->Write(view());
      size_ = row_start_ = 0;
      if (n > capacity_) return output_->Write(piece);
    }
    std::memcpy(data_.get() + size_, piece.data(), n);
    size_ += n;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  RowOutput* output_ = nullptr;
  std::size_t row_start_ = 0;
  bool row_handed_over_ = false;  // part of the row begun is in the output
  std::uint64_t row_at_ = 0;      // where it starts there
  std::vector<std::pair<std::size_t, std::size_t>> separators_;  // a preview's
};

// Rows for UTF-16 output: each piece, a field, a separator or a line end, is converted on its
// own, so that the bytes of neighbouring files never form one character. A long field is
// converted a stretch at a time. For a preview, whose rows are kept as text, each piece comes
// back from UTF-16 as the text that the output would show.
class Utf16RowBytes {
 public:
  Utf16RowBytes(std::size_t capacity, RowOutput* output, bool as_text)
      : bytes_(capacity, output), as_text_(as_text) {}

  void Append(std::string_view piece) {
    while (piece.size() > kStretch) {
      // A stretch never ends inside a character: it ends before the lead byte of a sequence
      // that would reach past it.
      std::size_t cut = kStretch;
      for (std::size_t at = cut - 1; at >= kStretch - 3; --at) {
        const auto b = static_cast<unsigned char>(piece[at]);
        if ((b & 0xC0) == 0x80) continue;
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (at + length > cut) cut = at;
        break;
      }
      Convert(piece.substr(0, cut));
      piece.remove_prefix(cut);
    }
    Convert(piece);
  }
  void AppendSeparator(std::string_view separator) {
    const std::size_t start = bytes_.size();
    Append(separator);
    if (as_text_) bytes_.MarkSeparator(start);
  }
  std::vector<std::pair<std::size_t, std::size_t>> TakeSeparators() {
    return bytes_.TakeSeparators();
  }
  void AppendLineEnd(std::string_view end) { Append(end); }
  void StartRow() { bytes_.StartRow(); }
  void DropRow() { bytes_.DropRow(); }
  std::string_view view() const { return bytes_.view(); }
  std::size_t size() const { return bytes_.size(); }
  void clear() { bytes_.clear(); }

 private:
  // A stretch of a long field: its UTF-16 fits in the output's buffer.
  static constexpr std::size_t kStretch = 64 * 1024;

  void Convert(std::string_view piece) {
    units_.clear();
    AppendUtf16Le(units_, piece);
    bytes_.Append(as_text_ ? Utf16ToUtf8(units_, false) : units_);
  }

  RowBytes bytes_;
  bool as_text_;
  std::string units_;
};

// Rows are handed to the output once they fill this much: a piece this large goes to the file
// in one write, not copied through the output's own buffer, which has the same size.
constexpr std::size_t kRowBytes = kFileBufferSize;

// Throws the failure being handled again, naming the file at `path` when it names none.
[[noreturn]] __attribute__((noinline)) void RethrowAbout(const std::string& path) {
  AboutPath(path, [] { throw; });
  throw;  // not reached: the line above throws
}

// The next line of `column`, or nothing once its file has run out. Throws a Failure naming the file
// when it cannot be read.
__attribute__((always_inline)) inline std::optional<std::string_view> NextLine(Column& column) {
  if (column.stream) {
    try {
      return column.stream->Next();
    } catch (...) {
      RethrowAbout(column.path);
    }
  }
  return std::nullopt;
}

// Lets go of `column`, which gave a line (`gave`) on row j and has no more for later rows: its
// memory and descriptor are not needed any longer. Throws a Failure naming the file when a
// counted file gave fewer lines than counted or is no longer what was counted.
__attribute__((noinline)) void EndColumn(Column& column, bool gave, std::size_t j) {
  bool changed = false;
  if (column.stream && column.lines != kUncounted && !column.spilled) {
    const auto status = [&] { return column.stream->Status(); };
    changed = !(gave && column.lines == j + 1) ||
              FileVersion::Of(AboutPath(column.path, status)) != column.counted;
  }
  column.stream.reset();
  if (changed) throw Failure(kChangedWhileJoined, column.path);
}

// True when `column`, which gave a line (`gave`) on row j, has more for later rows; one that
// has not is let go (EndColumn).
__attribute__((always_inline)) inline bool GoesOn(Column& column, bool gave, std::size_t j) {
  if (gave && column.lines > j + 1) return true;
  EndColumn(column, gave, j);
  return false;
}

// Appends row j, without its end, to `row`: the line of every file in `active` (indexes into
// `columns`) that still has one, separated by the later file's separator; with
// `kAlignColumns` every column gives a field, empty once its file has run out, and with
// `quoting` each field is written as it quotes it. Drops from `active` the files that have no
// more. Returns true when any file gave a line. Throws a Failure naming the file when one
// cannot be read or has changed, leaving the row unfinished.
template <bool kAlignColumns, class Row>
__attribute__((always_inline)) inline bool AppendRow(std::vector<Column>& columns,
                                                     std::vector<std::size_t>& active,
                                                     std::size_t j, Row& row,
                                                     CsvQuoting* quoting = nullptr) {
  bool any = false;
  std::size_t keep = 0;
  if constexpr (kAlignColumns) {
    std::size_t a = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      Column& column = columns[k];
      if (k > 0) row.AppendSeparator(column.separator);
      if (a == active.size() || active[a] != k) continue;
      ++a;
      const std::optional<std::string_view> line = NextLine(column);
      if (line) {
        row.Append(quoting ? (*quoting)(*line) : *line);
        any = true;
      }
      if (GoesOn(column, line.has_value(), j)) active[keep++] = k;
    }
  } else {
    for (const std::size_t k : active) {
      Column& column = columns[k];
      const std::optional<std::string_view> line = NextLine(column);
      if (line) {
        if (any) row.AppendSeparator(column.separator);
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

bool JoinFilesHorizontal(JoinOutput& output, JoinControls& window, ErrorTrap& trap, Pacer& pacer,
                         const JoinOptions& options, const SideBySideLimits& limits,
                         const std::function<bool()>& before_writing, JoinTally* tally) {
  const bool align_columns = options.AlignsColumns();
  JoinTally tally_ignored;
  JoinTally& told = tally ? *tally : tally_ignored;
  const std::string& output_path = output.path();
  // A preview needs no count: it writes rows until it has enough or the files run out.
  const bool counting = !output.in_memory();
  // A decoder that alone needs more than the budget is never started.
  TextFileReader reader(options.decompress, limits.buffer_budget);
  // Texts that cannot be read in step from their own files: it outlives the columns that read
  // from it.
  SpillFile copies;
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
      std::exception_ptr damage;
      AboutPath(path, [&] {
        const auto copy = [&] {
          SpillColumn(column, path, copies, reader, options.decompress, limits.buffer_budget, share,
                      damage);
        };
        // A stream can be read once only: its text is copied, and read from the copy.
        if (IsStreamInput(path)) return copy();
        column.cut = reader.DetectLineCut(path);
        column.share = column.cut == LineCut::kDecoded ? kDecodedShare : share;
        // A compressed file's decoder is held beside its buffer for as long as it is read.
        column.decompressed = reader.DecoderMemory() > 0;
        const std::size_t memory = column.share + reader.DecoderMemory();
        // Past the budget or the room for open files, a file is read from a copy of its text.
        if (open_left == 0 || memory > budget_left) return copy();
        if (counting) {
          struct stat status {};
          try {
            column.lines = reader.CountFileLines(path, column.cut, &status);
          } catch (const Failure&) {
            // A damaged compressed file keeps the whole lines before the damage: those are
            // read from a copy of its text up to there.
            if (!column.decompressed) throw;
            return copy();
          }
          column.counted = FileVersion::Of(status);
        } else {
          column.lines = kUncounted;
        }
        --open_left;
        budget_left -= memory;
      });
      // The damage is reported, and what came before it joined; a file with no whole line
      // before it has nothing to join.
      if (damage) {
        try {
          AboutPath(path, [&] { std::rethrow_exception(damage); });
        } catch (...) {
          trap.ReportCurrentFailure();
        }
        if (column.lines == 0) continue;
      }
      // Lines after the first file's go onto existing rows: the separator is read then.
      if (!columns.empty()) {
        if (std::optional<std::string> chosen = window.SelectedSeparator()) separator = *chosen;
      }
      column.separator = separator;
      columns.push_back(std::move(column));
    } catch (const WaitStopped&) {
      // A stop ended the wait for a stream: nothing has been written.
      return true;
    } catch (...) {
      trap.ReportCurrentFailure();
    }
  }

  // Writing: row j holds line j of every file that still has one. The files read in step are
  // opened again first; one that is no longer what was counted ends the join before anything
  // is written.
  std::size_t rows = 0;
  std::vector<std::size_t> active;
  try {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      Column& column = columns[k];
      rows = std::max(rows, column.lines);
      if (!column.stream) {
        AboutPath(column.path, [&] {
          // A file cut short fails where it ends, before the line cut there is written. A
          // decompressed text's size is not the file's: its decoder tells a file cut short.
          const auto least_size = counting && !column.decompressed
                                      ? static_cast<std::uint64_t>(column.counted.size)
                                      : 0;
          column.stream = LineReader::Open(column.path, column.cut, column.share, least_size,
                                           options.decompress);
          if (counting && FileVersion::Of(column.stream->Status()) != column.counted)
            throw Failure(kChangedWhileJoined, column.path);
        });
      }
      active.push_back(k);
    }
  } catch (...) {
    trap.ReportCurrentFailure();
    return false;
  }
  // The files that give the rows their lines; one that fails on the way stays in part.
  told.files_in = static_cast<int>(active.size());
  if (before_writing && !before_writing()) return true;
  if (pacer.Stopped()) return true;

  const bool unicode = reader.UnicodeFlag();
  // Fields are quoted for every separator the rows use; a single file's rows have none, and
  // take the one chosen now.
  std::optional<CsvQuoting> quoting;
  if (options.quote_fields) {
    std::vector<std::string> separators;
    for (std::size_t k = 1; k < columns.size(); ++k) separators.push_back(columns[k].separator);
    if (columns.size() <= 1) separators.push_back(window.SelectedSeparator().value_or(separator));
    quoting.emplace(separators);
  }
  const std::string status_name = FileNameFromPath(output_path);
  const std::string_view line_end = LineEndBytes(output.line_end());
  RowOutput row_output(output, unicode);
  // After a failed or stopped write: the output keeps its whole rows, and tells how many.
  auto cut_back_to_whole_rows = [&](bool failed) {
    if (output.in_memory()) return;
    try {
      // Quoted fields may hold line ends: then only the rows handed over count.
      told.rows = output.CutBackToWhole(&told.part_follows, !quoting);
      told.stream_bytes = output.stream_bytes();
      told.cut_back = failed;
    } catch (...) {
      // The failure is reported already; the rows counted are those handed over.
    }
  };
  // Writes the rows through the row bytes that `make_row` makes, local to the loop so that
  // their size and room can stay in registers. Counted rows are gathered with their ends and
  // handed over in large pieces, the room past the mark taking the row that crosses it; a
  // preview's go one at a time, each as a line, and none is left over. A file that fails or
  // has changed ends the rows with the one it cut short taken back out. Returns false when the
  // rows ended so, or a write failed.
  RowOutput* spill = counting ? &row_output : nullptr;
  const std::size_t capacity = counting ? kRowBytes + 4096 : 4096;
  auto write_rows = [&, rows, counting, align_columns](auto make_row) {
    auto row = make_row();
    // Rows gathered and not yet handed over.
    std::uint64_t rows_held = 0;
    auto hand_over = [&] {
      if (!counting || row.size() == 0) return;
      row_output.Write(row.view());
      row.clear();
      told.rows += std::exchange(rows_held, 0);
      // A failed write later takes the output back to here.
      output.MarkWhole(told.rows);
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
        row.StartRow();
        bool any = false;
        try {
          any = quoting         ? AppendRow<true>(columns, active, j, row, &*quoting)
                : align_columns ? AppendRow<true>(columns, active, j, row)
                                : AppendRow<false>(columns, active, j, row);
        } catch (const WaitStopped&) {
          throw;
        } catch (...) {
          trap.ReportCurrentFailure();
          row.DropRow();
          hand_over();
          output.Close();
          return false;
        }
        // Uncounted, the rows end with the files.
        if (!counting && !any) break;
        if (!output.is_open()) output.Open(unicode);
        if (counting) {
          row.AppendLineEnd(line_end);
          ++rows_held;
          if (row.size() >= kRowBytes) hand_over();
        } else {
          output.KeepRow(row.view(), row.TakeSeparators());
          row.clear();
          ++told.rows;
        }
        if (j % 1000 == 0)
          window.SetProgressText(
              UserText("Processing string " + std::to_string(j) + " in file ", status_name));
      }
      hand_over();
      output.Close();
    } catch (const WaitStopped&) {
      // A stop ended a wait for the output: it keeps the whole rows, and a stream gets no more.
      cut_back_to_whole_rows(false);
      return true;
    } catch (...) {
      trap.ReportCurrentFailure(output_path);
      // Whatever failed, what stays is whole rows, as after a stop.
      cut_back_to_whole_rows(true);
      return false;
    }
    return true;
  };
  if (unicode) return write_rows([&] { return Utf16RowBytes(capacity, spill, !counting); });
  return write_rows([&] { return RowBytes(capacity, spill); });
}

}  // namespace weftline
