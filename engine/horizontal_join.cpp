#include "engine/horizontal_join.h"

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
#include "engine/encoded_row_bytes.h"
#include "engine/input_decoding.h"
#include "engine/join_progress.h"
#include "engine/open_file_budget.h"
#include "engine/row_bytes.h"
#include "engine/spill_file.h"
#include "engine/spilled_lines.h"
#include "engine/text_file_reader.h"
#include "engine/text_marks.h"
#include "engine/text_reading.h"
#include "engine/utf16_row_bytes.h"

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
  // How its text was read, once its reader has let go of it (converted text only).
  std::optional<ChosenReading> reading;
  std::uint64_t invalid_bytes = 0;
};

// The cut of a file that `cut` would cut as it always was, when its text is converted: one
// without a UTF-8 mark is decoded (LineReader::ConvertText); one with it is UTF-8 already.
LineCut ConvertedCut(LineCut cut, const std::optional<UnmarkedReading>& convert) {
  return convert && cut != LineCut::kCrLf ? LineCut::kDecoded : cut;
}

// A reader of `column`'s text that converts it when `convert` says so.
LineReader Converting(LineReader reader, const Column& column,
                      const std::optional<UnmarkedReading>& convert) {
  if (convert && column.cut == LineCut::kDecoded) reader.ConvertText(*convert);
  return reader;
}

// Reads the file at `path` into `spill` (its text, decompressed when `decompress` says so and
// its decoder fits `decoder_limit`) and sets `column` to read it back from there. A failure to
// read it that came after some text leaves the whole lines before it, and goes to `damage`.
// Throws a Failure when the file cannot be opened or its copy cannot be written.
void SpillColumn(Column& column, const std::string& path, SpillFile& spill, TextFileReader& reader,
                 bool decompress, std::size_t decoder_limit, std::size_t share,
                 std::exception_ptr& damage, const std::optional<UnmarkedReading>& convert) {
  struct stat status {};
  FileHandle file = OpenInput(path, status);
  const std::unique_ptr<ByteSource> source =
      OpenInputSource(std::move(file), status, decompress, decoder_limit);
  SpilledText text;
  try {
    text = spill.Copy(*source);
  } catch (const Failure& failure) {
    throw Failure(failure.kind(), failure.error(),
                  failure.reason() + " (writing its copy in the temporary folder)", {});
  }
  if (text.failure && text.size == 0) std::rethrow_exception(text.failure);
  column.cut = ConvertedCut(reader.LineCutOf(spill.BytesOf(text, 0, 4)), convert);
  column.share = SpilledShare(text.size, share);
  column.lines = Converting(LineReader::FromSource(spill.ReadBack(text, status), status, column.cut,
                                                   column.share),
                            column, convert)
                     .CountLines();
  if (text.failure) {
    column.lines = WholeLines(spill, text, column.cut, column.lines);
    damage = text.failure;
  }
  column.spilled = true;
  column.stream = Converting(
      LineReader::FromSource(spill.ReadBack(text, status), status, column.cut, column.share),
      column, convert);
}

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
  if (column.stream && column.stream->reading()) {
    column.reading = *column.stream->reading();
    column.invalid_bytes = column.stream->invalid_bytes();
  }
  column.stream.reset();
  if (changed) throw Failure(FailureKind::kChangedWhileJoined, column.path);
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
        if constexpr (requires { row.StartField(k); }) row.StartField(k);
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
        if constexpr (requires { row.StartField(k); }) row.StartField(k);
        row.Append(*line);
        any = true;
      }
      if (GoesOn(column, line.has_value(), j)) active[keep++] = k;
    }
  }
  active.resize(keep);
  return any;
}

// One horizontal join: what it is asked, where it reports, and the files it reads, which its
// phases share.
struct SideBySideJoin {
  SideBySideJoin(JoinOutput& to, JoinRequest& asking, JoinProgress& shows, ErrorTrap& reports,
                 Pacer& paced, const JoinOptions& asked, const SideBySideLimits& room,
                 JoinTally& tally)
      : output(to),
        request(asking),
        progress(shows),
        trap(reports),
        pacer(paced),
        options(asked),
        limits(room),
        told(tally),
        counting(!to.in_memory()),
        reader(asked.decompress, room.buffer_budget) {
    if (ConvertsText(asked)) {
      convert = UnmarkedReadingOf(asked);
      write_as = OutputEncodingOf(asked);
      reader.ConvertText(convert);
    }
  }

  JoinOutput& output;
  JoinRequest& request;
  JoinProgress& progress;
  ErrorTrap& trap;
  Pacer& pacer;
  const JoinOptions& options;
  const SideBySideLimits& limits;
  JoinTally& told;
  // A preview needs no count: it writes rows until it has enough or the files run out.
  const bool counting;
  // A decoder that alone needs more than the budget is never started.
  TextFileReader reader;
  // Texts that cannot be read in step from their own files: it outlives the columns that read
  // from it.
  SpillFile copies;
  std::vector<Column> columns;
  std::string separator;  // the separator chosen last
  // Converted, every file's text is decoded as `convert` says, and written in `write_as` (none:
  // UTF-16 after a UTF-16 or UTF-32 file last in the list, UTF-8 otherwise).
  std::optional<UnmarkedReading> convert;
  const Encoding* write_as = nullptr;
};

// The first phase: adds a column for every listed file that can be read, its lines counted
// (see JoinFilesHorizontal). Reports each file that cannot be read through the trap and leaves
// it out. Returns false when a stop ended the counting: nothing is to be written then.
bool CountColumns(SideBySideJoin& join) {
  JoinRequest& request = join.request;
  JoinProgress& progress = join.progress;
  ErrorTrap& trap = join.trap;
  Pacer& pacer = join.pacer;
  JoinOutput& output = join.output;
  const JoinOptions& options = join.options;
  const SideBySideLimits& limits = join.limits;
  JoinTally& told = join.told;
  const bool counting = join.counting;
  TextFileReader& reader = join.reader;
  SpillFile& copies = join.copies;
  std::vector<Column>& columns = join.columns;
  std::string& separator = join.separator;

  // Counting: every file's lines, remembering its separator. Files read in step later share
  // the budget; once it or the room for open files is spent, the rest are read whole now.
  const int count = request.RowCount();
  const std::size_t files = count > 0 ? static_cast<std::size_t>(count) : 0;
  told.files = count;
  const std::size_t share =
      std::clamp(limits.buffer_budget / std::max<std::size_t>(files, 1), kMinShare, kMaxShare);
  std::size_t budget_left = limits.buffer_budget;
  std::size_t open_left = limits.open_files ? *limits.open_files : RoomForOpenFiles(files);
  for (int i = 1; i <= count; ++i) {
    try {
      Column column;
      column.path = request.RowText(i);
      const std::string& path = column.path;
      ShowFileShare(request, progress, i);
      progress.SetProgressText(ProcessingText(path));
      pacer.MaybeYield();
      // A stop while the files are counted ends the join before it writes anything.
      if (pacer.Stopped()) return false;
      progress.SetBusyPointer(true);
      if (output.IsFile(path)) throw Failure(FailureKind::kInputIsOutput, path);
      std::exception_ptr damage;
      AboutPath(path, [&] {
        const auto copy = [&] {
          SpillColumn(column, path, copies, reader, options.decompress, limits.buffer_budget, share,
                      damage, join.convert);
        };
        // A stream can be read once only: its text is copied, and read from the copy.
        if (IsStreamInput(path)) return copy();
        column.cut = ConvertedCut(reader.DetectLineCut(path), join.convert);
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
        if (std::optional<std::string> chosen = request.SelectedSeparator()) separator = *chosen;
      }
      column.separator = separator;
      columns.push_back(std::move(column));
    } catch (const WaitStopped&) {
      // A stop ended the wait for a stream: nothing has been written.
      return false;
    } catch (...) {
      trap.ReportCurrentFailure();
    }
  }
  return true;
}

// Opens again every column read in step with the others, and gives the rows to write (the most
// lines of any column) and the columns to read (`active`, all of them). A file that cannot be
// opened or is no longer what was counted is reported, and false returned: the join ends before
// anything is written.
bool OpenColumnsAgain(SideBySideJoin& join, std::size_t& rows, std::vector<std::size_t>& active) {
  ErrorTrap& trap = join.trap;
  const JoinOptions& options = join.options;
  const bool counting = join.counting;
  std::vector<Column>& columns = join.columns;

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
          column.stream = Converting(LineReader::Open(column.path, column.cut, column.share,
                                                      least_size, options.decompress),
                                     column, join.convert);
          if (counting && FileVersion::Of(column.stream->Status()) != column.counted)
            throw Failure(FailureKind::kChangedWhileJoined, column.path);
        });
      }
      active.push_back(k);
    }
  } catch (...) {
    trap.ReportCurrentFailure();
    return false;
  }
  return true;
}

// Tells `join`'s tally how its files were read and written, in the list's order: those read in
// the fallback encoding, their bytes that could not be read, and their characters that
// `unwritable` counts (by column) as written "?".
void NoteEncodings(SideBySideJoin& join, const std::vector<std::uint64_t>& unwritable) {
  if (!join.convert) return;
  EncodingNotes& notes = join.told.encoding_notes;
  for (std::size_t k = 0; k < join.columns.size(); ++k) {
    Column& column = join.columns[k];
    // A file still read when the rows ended (a stop, a full preview) tells its reader's count.
    if (column.stream && column.stream->reading()) {
      column.reading = *column.stream->reading();
      column.invalid_bytes = column.stream->invalid_bytes();
    }
    if (!column.reading) continue;
    const std::string name(column.reading->encoding->name);
    if (column.reading->decision == EncodingDecision::kFallback) {
      notes.by_fallback.push_back(column.path);
      notes.fallback = name;
    }
    if (column.invalid_bytes > 0)
      notes.unreadable.push_back({column.path, name, column.invalid_bytes});
  }
  for (std::size_t k = 0; k < unwritable.size(); ++k) {
    if (unwritable[k] > 0)
      notes.unwritable.push_back(
          {join.columns[k].path, std::string(join.write_as->name), unwritable[k]});
  }
}

// The second phase: writes `rows` rows from the `active` columns, as JoinFilesHorizontal says,
// and closes the output. Returns what JoinFilesHorizontal returns.
bool WriteRows(SideBySideJoin& join, std::size_t rows, std::vector<std::size_t>& active) {
  JoinOutput& output = join.output;
  JoinRequest& request = join.request;
  JoinProgress& progress = join.progress;
  ErrorTrap& trap = join.trap;
  Pacer& pacer = join.pacer;
  const JoinOptions& options = join.options;
  JoinTally& told = join.told;
  const bool counting = join.counting;
  const bool align_columns = options.AlignsColumns();
  const std::string& output_path = output.path();
  TextFileReader& reader = join.reader;
  std::vector<Column>& columns = join.columns;
  const std::string& separator = join.separator;

  // A chosen encoding replaces the UTF-16 that a marked file last in the list asks for.
  const bool unicode = reader.UnicodeFlag() && join.write_as == nullptr;
  output.WriteAs(join.write_as);
  std::vector<std::uint64_t> unwritable(columns.size(), 0);
  // Fields are quoted for every separator the rows use; a single file's rows have none, and
  // take the one chosen now.
  std::optional<CsvQuoting> quoting;
  if (options.quote_fields) {
    std::vector<std::string> separators;
    for (std::size_t k = 1; k < columns.size(); ++k) separators.push_back(columns[k].separator);
    if (columns.size() <= 1) separators.push_back(request.SelectedSeparator().value_or(separator));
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
          progress.SetProgressText(
              UserText("Processing string " + std::to_string(j) + " in file ", status_name));
      }
      if constexpr (requires { row.Finish(); }) row.Finish();
      hand_over();
      output.Close();
    } catch (const WaitStopped&) {
      // A stop ended a wait for the output: it keeps the whole rows, and a stream gets no more.
      cut_back_to_whole_rows(false);
      return true;
    } catch (...) {
      trap.ReportOutputFailure(output_path);
      // Whatever failed, what stays is whole rows, as after a stop.
      cut_back_to_whole_rows(true);
      return false;
    }
    return true;
  };
  bool written = false;
  if (unicode) {
    written = write_rows([&] { return Utf16RowBytes(capacity, spill, !counting); });
  } else if (join.write_as && join.write_as->encode_as != "UTF-8") {
    written = write_rows(
        [&] { return EncodedRowBytes(capacity, spill, !counting, *join.write_as, unwritable); });
  } else {
    // UTF-8 text, converted or not, goes as it is.
    written = write_rows([&] { return RowBytes(capacity, spill); });
  }
  NoteEncodings(join, unwritable);
  return written;
}

}  // namespace

bool JoinFilesHorizontal(JoinOutput& output, JoinRequest& request, JoinProgress& progress,
                         ErrorTrap& trap, Pacer& pacer, const JoinOptions& options,
                         const SideBySideLimits& limits,
                         const std::function<bool()>& before_writing, JoinTally* tally) {
  JoinTally tally_ignored;
  SideBySideJoin join(output, request, progress, trap, pacer, options, limits,
                      tally ? *tally : tally_ignored);
  // Counting: every file's lines, before anything is written.
  if (!CountColumns(join)) return true;
  // Writing: row j holds line j of every file that still has one. The files read in step are
  // opened again first; one that is no longer what was counted ends the join before anything
  // is written.
  std::size_t rows = 0;
  std::vector<std::size_t> active;
  if (!OpenColumnsAgain(join, rows, active)) return false;
  // The files that give the rows their lines; one that fails on the way stays in part.
  join.told.files_in = static_cast<int>(active.size());
  if (before_writing && !before_writing()) return true;
  if (pacer.Stopped()) return true;
  return WriteRows(join, rows, active);
}

}  // namespace weftline
