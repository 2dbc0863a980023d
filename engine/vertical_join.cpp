#include "engine/vertical_join.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>

#include "common/failure.h"
#include "common/file_version.h"
#include "common/paths.h"
#include "common/system_calls.h"
#include "engine/join_progress.h"
#include "engine/line_reader.h"
#include "host/error_report.h"

namespace weftline {
namespace {

// Passed bytes fewer than this are written from memory rather than copied by the kernel.
constexpr std::size_t kLeastKernelCopy = 64 * 1024;

bool IsAllSpaces(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

}  // namespace

std::string BannerText(std::string_view pattern, std::string_view path, int row) {
  std::string text;
  text.reserve(pattern.size() + path.size());
  for (std::size_t i = 0; i < pattern.size();) {
    const std::string_view rest = pattern.substr(i);
    if (rest.starts_with("{name}")) {
      text += FileNameFromPath(std::string(path));
      i += 6;
    } else if (rest.starts_with("{path}")) {
      text += path;
      i += 6;
    } else if (rest.starts_with("{n}")) {
      text += std::to_string(row);
      i += 3;
    } else {
      text += pattern[i++];
    }
  }
  // A banner is one line: a line end in a name (or the pattern) is shown, not written.
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  return line;
}

namespace {

// Which file a failure in the step under way concerns: the input, the output (whose failure
// ends the whole run), or neither while the window is updated.
enum class Concern { kInput, kOutput, kNone };

// One call of AppendFileToOutput. Every step concerns the input unless it says otherwise.
class FileAppend {
 public:
  FileAppend(const std::string& input, JoinOutput& output, bool remove_blank,
             JoinProgress& progress, ErrorReportSink& reports, Pacer& pacer,
             const AppendOptions& options)
      : input_(input),
        output_(output),
        remove_blank_(remove_blank),
        progress_(progress),
        pacer_(pacer),
        options_(options),
        keep_(output.line_end() == LineEnd::kKeep),
        trap_(reports, procedure::kJoinFilesFSO) {}

  // Appends the file; returns as AppendFileToOutput does.
  bool Run(bool add_enter, bool& in_output);
  // Adds what reading and writing the file has to tell to the notes, once.
  void NoteEncodings();

 private:
  // Runs `step` as one that concerns `concern`; the steps after it concern the input again.
  template <class Step>
  void With(Concern concern, Step&& step) {
    concern_ = concern;
    step();
    concern_ = Concern::kInput;
  }
  // Opens the input and decides how its lines are written.
  void OpenInput();
  // Shows the status text for line `counter` and, when due, lets others run, with the output
  // complete and still the output when they look. False when a stop asked for meanwhile has
  // taken this file back out of the output.
  bool ShowProgress(long counter);
  // Writes one line, or a run of lines that end in LF alone; returns how many.
  long WriteLines(long counter);
  // Writes a line too long for the read buffer, from its first piece on, one piece at a time;
  // `read_at` and `write_at` are the statements that read and write it. Under remove_blank_
  // its leading spaces are only counted until a piece shows it is not all spaces.
  void WriteLongLine(std::string_view piece, int read_at, int write_at);
  // Writes `count` spaces held back by WriteLongLine.
  void WriteSpaces(std::uint64_t count, std::string* kept);
  // Writes `line`, just read whole, with the output's line end, or with kept line ends its own.
  void WriteReadLine(std::string_view line) {
    if (!keep_) return output_.WriteLine(line);
    output_.WriteLine(line, in_->LastLineEnd());
  }
  // Writes the lines passed over: from memory while they are at hand, else copied by the
  // kernel or read again.
  void WritePassed();
  // Reports the failure being handled; returns as Run does.
  bool Fail(bool& in_output);

  const std::string& input_;
  JoinOutput& output_;
  const bool remove_blank_;
  JoinProgress& progress_;
  Pacer& pacer_;
  const AppendOptions& options_;
  // Each line ends as it ended in the file (LineEnd::kKeep).
  const bool keep_;
  ErrorTrap trap_;
  Concern concern_ = Concern::kOutput;
  std::optional<LineReader> in_;
  // What the input was when it was opened, when it is a regular file.
  std::optional<FileVersion> opened_;
  // Where this file begins in the output, once it is open.
  std::optional<std::uint64_t> file_start_;
  // The output's characters written as "?" before this file.
  std::uint64_t unwritable_before_ = 0;
  bool noted_ = false;
  // Where a long line written piece by piece begins in the output, while it is being written:
  // a file that fails before its end takes it back out, as a line cut short by damage is never
  // written.
  std::optional<std::uint64_t> line_start_;
  // Lines that end in CR LF are written as they are: they are passed over and written a read
  // at a time, or copied by the kernel, until a line that ends otherwise, from which on the
  // file is read line by line. That needs an output that ends its lines with CR LF into a
  // file, an input whose bytes lie in a file that can be read again, and every line written.
  // An output that keeps each line's end passes lines of every end so, the whole file but a
  // last line without an end.
  bool can_pass_ = false;
  bool passing_ = false;
  // Writes the lines passed over while they are still in the buffer, and in the caches.
  const std::function<void()> before_read_ = [this] { WritePassed(); };
};

bool FileAppend::Run(bool add_enter, bool& in_output) {
  in_output = false;
  try {
    trap_.At(100);
    With(Concern::kOutput, [&] {
      // The output stays open from the first file to the end of the run.
      if (!output_.is_open()) output_.Open();
      // Where this file begins in the output: a stop in the middle of it takes the output back
      // to here, so that what stays holds whole files only.
      file_start_ = output_.Position();
      unwritable_before_ = output_.UnwritableCharacters();
    });
    trap_.At(102);
    OpenInput();
    const long skip = std::max(options_.skip_lines, 0);
    passing_ = can_pass_ && skip == 0;
    if (options_.banner) {
      trap_.At(124);
      // With kept line ends the banner ends as its file's first line does.
      const std::string_view end = keep_ && !in_->AtEnd() ? in_->PeekLineEnd() : std::string_view();
      With(Concern::kOutput, [&] { output_.WriteMadeLine(*options_.banner, end); });
    }
    long counter = 0;
    long skipped = 0;
    while (trap_.At(104), !output_.Full() && !in_->AtEnd()) {
      if (options_.gave_line) *options_.gave_line = true;
      if (++counter % 1000 == 0 && !ShowProgress(counter)) return true;
      if (skipped < skip) {
        trap_.At(126);
        for (bool ends = false; !ends;) in_->ReadLinePiece(ends);
        // The lines after those left out are written as any others.
        if (++skipped == skip) passing_ = can_pass_;
        continue;
      }
      counter += WriteLines(counter) - 1;
    }
    if (passing_) {
      trap_.At(128);
      WritePassed();
    }
    trap_.At(116);
    if (add_enter) With(Concern::kOutput, [&] { output_.WriteMadeLine({}); });
    trap_.At(118);
    // A file cut short, grown or replaced while it was read gave lines that are not the file.
    if (opened_ &&
        (FileVersion::Of(in_->Status()) != *opened_ || FileIdentity::OfPath(input_) != opened_->id))
      throw Failure(FailureKind::kChangedWhileJoined);
    NoteEncodings();
    in_.reset();
    // The output stays open for the next file; the run closes it.
    trap_.At(120);
    in_output = true;
  } catch (const WaitStopped&) {
    // A stop ended a wait for the input or the output: the file goes back out, as at a status
    // text, and nothing more is sent to a stream.
    try {
      if (file_start_ && output_.is_open()) {
        if (output_.in_folder()) {
          output_.CutBackTo(*file_start_);
        } else {
          output_.CutBackToWhole();
        }
      }
    } catch (...) {
      return Fail(in_output);
    }
  } catch (...) {
    return Fail(in_output);
  }
  return true;
}

void FileAppend::OpenInput() {
  // The output is UTF-8: a UTF-16 or UTF-32 file is decoded by its mark, others are copied.
  in_.emplace(LineReader::Open(input_, LineCut::kDecoded, kFileBufferSize, 0, options_.decompress));
  // Converted text is no longer the file's bytes: nothing is copied as it lies in the file.
  if (options_.convert) in_->ConvertText(*options_.convert);
  // Reading the file being written would grow it without end.
  if (output_.Identity().Is(in_->id())) throw Failure(FailureKind::kInputIsOutput);
  // A stream changes as it is read; a file in place must not.
  if (const struct stat st = in_->Status(); S_ISREG(st.st_mode)) opened_ = FileVersion::Of(st);
  can_pass_ = !options_.convert && !remove_blank_ && !output_.in_memory() &&
              (output_.line_end() == LineEnd::kCrLf || keep_) && in_->offset_file() >= 0;
}

bool FileAppend::ShowProgress(long counter) {
  trap_.At(108);
  With(Concern::kNone, [&] {
    progress_.SetProgressText(UserText("Processing string " + std::to_string(counter) + " in file ",
                                       FileNameFromPath(input_)));
  });
  if (!pacer_.Due()) return true;
  if (passing_) WritePassed();
  With(Concern::kOutput, [&] { output_.Flush(); });
  With(Concern::kNone, [&] { pacer_.Yield(); });
  bool stopped = false;
  With(Concern::kOutput, [&] {
    output_.CheckName();
    if (!pacer_.Stopped()) return;
    trap_.At(122);
    output_.CutBackTo(*file_start_);
    stopped = true;
  });
  return !stopped;
}

long FileAppend::WriteLines(long counter) {
  // At most this line and those before the next status text.
  const long most = 1000 - counter % 1000;
  if (passing_) {
    trap_.At(106);
    if (const long passed = in_->PassCrLfLines(most, before_read_, keep_); passed > 0) {
      if (keep_) output_.NoteLineEnd(in_->LastLineEnd());
      return passed;
    }
    passing_ = false;
    WritePassed();
  }
  bool ends = false;
  if (remove_blank_) {
    trap_.At(110);
    const std::string_view line = in_->ReadLinePiece(ends);
    trap_.At(112);
    if (!ends) {
      WriteLongLine(line, 110, 112);
    } else if (!IsAllSpaces(line)) {
      With(Concern::kOutput, [&] { WriteReadLine(line); });
    }
    return 1;
  }
  trap_.At(114);
  if (!output_.in_memory()) {
    if (const long copied = in_->CopyLfLines(most, output_.writer()); copied > 0) {
      if (keep_) output_.NoteLineEnd(in_->LastLineEnd());
      return copied;
    }
  }
  const std::string_view line = in_->ReadLinePiece(ends);
  if (!ends) {
    WriteLongLine(line, 114, 114);
  } else {
    With(Concern::kOutput, [&] { WriteReadLine(line); });
  }
  return 1;
}

void FileAppend::WriteLongLine(std::string_view piece, int read_at, int write_at) {
  // A preview keeps each line as a row: it gathers the pieces.
  std::string kept;
  std::string* const gather = output_.in_memory() ? &kept : nullptr;
  std::uint64_t spaces = 0;  // leading spaces held back under remove_blank_
  bool written = false;      // some of the line is in the output
  With(Concern::kOutput, [&] { line_start_ = output_.Position(); });
  for (bool ends = false;;) {
    trap_.At(write_at);
    if (remove_blank_ && !written && IsAllSpaces(piece)) {
      spaces += piece.size();
    } else {
      With(Concern::kOutput, [&] {
        WriteSpaces(std::exchange(spaces, 0), gather);
        if (gather) {
          gather->append(piece);
        } else {
          output_.writer().Write(piece);
        }
      });
      written = true;
    }
    if (ends) break;
    trap_.At(read_at);
    piece = in_->ReadLinePiece(ends);
  }
  trap_.At(write_at);
  // A line of spaces alone is left out whole, as a short one is.
  if (written || !remove_blank_) With(Concern::kOutput, [&] { WriteReadLine(kept); });
  line_start_.reset();
}

void FileAppend::WriteSpaces(std::uint64_t count, std::string* kept) {
  static constexpr std::string_view kSpaces =
      "                                                                ";
  while (count > 0) {
    const std::string_view some = kSpaces.substr(0, std::min<std::uint64_t>(count, kSpaces.size()));
    if (kept) {
      kept->append(some);
    } else {
      output_.writer().Write(some);
    }
    count -= some.size();
  }
}

void FileAppend::WritePassed() {
  const LineReader::PassedBytes passed = in_->TakePassed();
  if (passed.size == 0) return;
  LineWriter& out = output_.writer();
  // Bytes in memory are written from there, unless the file system copies them on its own
  // side; a few lines always, as they cost less than a flush and a copy.
  if (passed.at_hand && (passed.size < kLeastKernelCopy || !out.PrefersKernelCopy())) {
    With(Concern::kOutput, [&] { out.Write({passed.at_hand, passed.size}); });
    return;
  }
  std::size_t done = 0;
  With(Concern::kOutput,
       [&] { done = out.CopyFromFile(in_->offset_file(), passed.offset, passed.size); });
  // What the kernel did not copy goes through memory.
  std::string bytes;
  while (done < passed.size) {
    bytes.resize(std::min(passed.size - done, kFileBufferSize));
    bytes.resize(ReadSomeAt(in_->offset_file(), bytes.data(), bytes.size(), passed.offset + done));
    if (bytes.empty()) break;  // the file was cut short meanwhile
    With(Concern::kOutput, [&] { out.Write(bytes); });
    done += bytes.size();
  }
}

void FileAppend::NoteEncodings() {
  if (options_.notes == nullptr || noted_) return;
  noted_ = true;
  EncodingNotes& notes = *options_.notes;
  if (in_ && in_->reading()) {
    const std::string name(in_->reading()->encoding->name);
    if (in_->reading()->decision == EncodingDecision::kFallback) {
      notes.by_fallback.push_back(input_);
      notes.fallback = name;
    }
    if (const std::uint64_t invalid = in_->invalid_bytes(); invalid > 0)
      notes.unreadable.push_back({input_, name, invalid});
  }
  if (output_.is_open() && output_.encoding()) {
    const std::uint64_t unwritable = output_.UnwritableCharacters() - unwritable_before_;
    if (unwritable > 0)
      notes.unwritable.push_back({input_, std::string(output_.encoding()->name), unwritable});
  }
}

bool FileAppend::Fail(bool& in_output) {
  const Concern failed = concern_;
  // A report lets other things run: the output first gets what this file gave it.
  if (failed != Concern::kOutput && output_.is_open()) {
    try {
      if (passing_ && in_) WritePassed();
      With(Concern::kOutput, [&] {
        if (line_start_) output_.CutBackTo(*line_start_);
        output_.Flush();
      });
    } catch (...) {
      if (concern_ == Concern::kOutput) {
        trap_.ReportOutputFailure(output_.path());
        return false;
      }
      // The input failed again: what it still held is lost with it.
    }
  }
  // What went in before the failure stays: the file is in the output in part.
  try {
    in_output = file_start_ && output_.is_open() && output_.Position() > *file_start_;
  } catch (...) {
    // An output that cannot tell where it stands is reported as failed already.
  }
  if (failed == Concern::kOutput) {
    trap_.ReportOutputFailure(output_.path());
  } else {
    trap_.ReportCurrentFailure(failed == Concern::kInput ? input_ : std::string());
  }
  return failed != Concern::kOutput;
}

// Flushes the output; false when a stop ended a wait for a stream to take it, which then gets
// no more.
bool FlushUnlessStopped(JoinOutput& output) {
  try {
    output.Flush();
    return true;
  } catch (const WaitStopped&) {
    output.CutBackToWhole();
    return false;
  }
}

}  // namespace

bool AppendFileToOutput(const std::string& input, JoinOutput& output, bool add_enter,
                        bool remove_blank, JoinProgress& progress, ErrorReportSink& reports,
                        Pacer& pacer, const AppendOptions& options, bool* in_output) {
  bool in_output_ignored = false;
  FileAppend append(input, output, remove_blank, progress, reports, pacer, options);
  const bool written = append.Run(add_enter, in_output ? *in_output : in_output_ignored);
  // A file that failed or was stopped has read and written some of its text too.
  append.NoteEncodings();
  return written;
}

bool JoinFilesVertically(JoinOutput& output, JoinRequest& request, JoinProgress& progress,
                         ErrorTrap& trap, Pacer& pacer, const JoinOptions& options,
                         JoinTally* tally) {
  JoinTally ignored;
  JoinTally& counted = tally ? *tally : ignored;
  bool output_written = true;
  int count = 0;
  trap.Run(126, [&] { count = request.RowCount(); });
  counted.files = count;
  // The files on disk as of the last flush: an output that fails keeps those whole.
  int files_flushed = 0;
  // The header that every file repeats comes from the first file that gives a line: a file
  // before it that is missing, unreadable or empty takes nothing with it.
  bool header_given = false;
  // Converted, every file's lines are decoded to UTF-8 and written in the output's encoding.
  std::optional<UnmarkedReading> convert;
  if (ConvertsText(options)) {
    convert = UnmarkedReadingOf(options);
    if (!output.is_open()) output.WriteAs(OutputEncodingOf(options));
  }
  // A failed output would fail again for every later file: the first report ends the loop. A
  // stop ends it before the next file, or inside the file under way, which the join then takes
  // back out of the output.
  for (int i = 1; i <= count && output_written && !output.Full() && !pacer.Stopped(); ++i) {
    std::string path;
    trap.Run(130, [&] { path = request.RowText(i); });
    trap.Run(132, [&] { ShowFileShare(request, progress, i); });
    trap.Run(134, [&] { progress.SetProgressText(ProcessingText(path)); });
    output_written = trap.RunOnOutput(136, output.path(), [&] {
      // A stream may keep the join waiting, for ever when its writer never ends it: the files
      // joined before it go to disk first, so that even a kill leaves them whole.
      const bool stream = IsStreamInput(path);
      if (!stream && !pacer.Due()) return;
      // Whatever runs meanwhile finds the output complete up to the last file joined; an
      // output that fails, or whose name was turned to another file, ends the run.
      if (!FlushUnlessStopped(output)) return;
      files_flushed = counted.files_in;
      if (!pacer.Due()) return;
      pacer.Yield();
      output.CheckName();
    });
    if (!output_written || pacer.Stopped()) break;
    trap.Run(138, [&] { progress.SetBusyPointer(true); });
    bool in_output = false;
    trap.Run(140, [&] {
      AppendOptions append;
      if (header_given) append.skip_lines = options.skip_lines;
      if (options.banner)
        append.banner = BannerText(options.banner_pattern, request.RowAsGiven(i), i);
      append.gave_line = &header_given;
      append.decompress = options.decompress;
      append.convert = convert;
      append.notes = &counted.encoding_notes;
      output_written =
          AppendFileToOutput(path, output, request.IsAddEnterOn(), request.IsRemoveBlankOn(),
                             progress, trap.sink(), pacer, append, &in_output);
      // A failed write later takes the output back to here.
      if (output_written) output.MarkWhole(counted.files_in + (in_output ? 1 : 0));
    });
    if (in_output) ++counted.files_in;
  }
  if (output_written) {
    output_written = trap.RunOnOutput(170, output.path(), [&] {
      if (FlushUnlessStopped(output)) output.Close();
    });
  }
  if (!output_written) {
    // Whatever failed, what stays is whole files, as after a stop.
    try {
      counted.files_in = static_cast<int>(output.CutBackToWhole(&counted.part_follows));
      counted.stream_bytes = output.stream_bytes();
      counted.cut_back = true;
    } catch (...) {
      counted.files_in = files_flushed;
    }
  }
  return output_written;
}

}  // namespace weftline
