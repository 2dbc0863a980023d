#include "engine/vertical_join.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/failure.h"
#include "common/paths.h"
#include "common/system_calls.h"
#include "engine/join_progress.h"
#include "engine/text_stream.h"
#include "host/error_report.h"

namespace weftline {
namespace {

// Passed bytes fewer than this are written from memory rather than copied by the kernel.
constexpr std::size_t kLeastKernelCopy = 64 * 1024;

bool IsAllSpaces(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

}  // namespace

JoinOutput JoinOutput::ToStream(int fd, std::string name, LineEnd line_end) {
  return JoinOutput(std::move(name), fd, line_end, 0);
}

JoinOutput JoinOutput::InMemory(std::size_t max_lines, LineEnd line_end) {
  return JoinOutput("", -1, line_end, max_lines);
}

void JoinOutput::Open(bool unicode) {
  unicode_ = unicode;
  if (in_memory()) {
    stream_.emplace(TextStream::Capture(max_lines_));
    return;
  }
  FileHandle file;
  if (folder_) {
    file = folder_->CreateOutput();
  } else {
    // A descriptor of its own, so that closing the output leaves the stream to the program.
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw SystemFailure(errno, path());
    file = FileHandle(fd);
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) throw SystemFailure(errno, path());
  id_ = IdOf(st);
  stream_.emplace(TextStream::WriteTo(std::move(file), line_end_, unicode));
}

bool JoinOutput::IsFile(const std::string& path) const {
  if (in_memory()) return false;
  // Not made yet: what is at its name now, never followed, or its place when nothing is.
  if (folder_ && !stream_) return folder_->IsOutputName(path);
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return false;
  if (stream_) return IdOf(file) == id_;
  struct stat output {};
  return ::fstat(fd_, &output) == 0 && IdOf(output) == IdOf(file);
}

void JoinOutput::Flush() {
  if (stream_) AboutPath(path(), [&] { stream_->Flush(); });
}

void JoinOutput::CheckName() const {
  if (stream_ && folder_ && !folder_->OutputNameLeadsTo(id_))
    throw Failure("The output file was moved, removed or replaced during the join", path());
}

std::uint64_t JoinOutput::Position() const {
  if (!stream_ || !folder_) return 0;
  const off_t flushed = ::lseek(stream_->fd(), 0, SEEK_CUR);
  if (flushed < 0) throw SystemFailure(errno, path());
  return static_cast<std::uint64_t>(flushed) + stream_->UnflushedBytes();
}

void JoinOutput::CutBackTo(std::uint64_t position) {
  // What went down a stream has gone; a preview keeps what it has.
  if (!stream_ || !folder_) return;
  Flush();
  const auto size = static_cast<off_t>(position);
  const int result = RetryOnInterrupt([&] { return ::ftruncate(stream_->fd(), size); });
  if (result != 0 || ::lseek(stream_->fd(), size, SEEK_SET) < 0) throw SystemFailure(errno, path());
}

void JoinOutput::Close() {
  if (!stream_ || in_memory()) return;
  Flush();
  CheckName();
  AboutPath(path(), [&] { stream_->Close(); });
  stream_.reset();
}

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

bool AppendFileToOutput(const std::string& input, JoinOutput& output, bool add_enter,
                        bool remove_blank, JoinControls& window, Pacer& pacer,
                        const AppendOptions& options, bool* in_output) {
  ErrorTrap trap(window, procedure::kJoinFilesFSO);
  bool in_output_ignored = false;
  bool& file_in = in_output ? *in_output : in_output_ignored;
  file_in = false;
  // Where this file begins in the output, once it is open.
  std::optional<std::uint64_t> file_start;
  const std::string& output_path = output.path();
  // The file that the step under way works on (none while the window is updated): a failure
  // names it, and one of the output ends the whole run.
  const std::string* concerned = &output_path;
  std::optional<TextStream> in;
  // Lines that end in CR LF are written as they are: they are passed over and written a read
  // at a time, or copied by the kernel, until a line that ends otherwise, from which on the
  // file is read line by line. That needs an output that ends its lines with CR LF into a file,
  // an input whose bytes may be read again, and every line written.
  bool can_pass = false;
  bool passing = false;
  auto write_passed = [&] {
    const TextStream::PassedBytes passed = in->TakePassed();
    if (passed.size == 0) return;
    concerned = &output_path;
    // Bytes in memory are written from there, unless the file system copies them on its own
    // side; a few lines always, as they cost less than a flush and a copy.
    if (passed.at_hand &&
        (passed.size < kLeastKernelCopy || !output.stream().PrefersKernelCopy())) {
      output.stream().Write({passed.at_hand, passed.size});
      return;
    }
    std::size_t done = output.stream().CopyFromFile(in->fd(), passed.offset, passed.size);
    // What the kernel did not copy goes through memory.
    std::string bytes;
    while (done < passed.size) {
      concerned = &input;
      bytes.resize(std::min<std::size_t>(passed.size - done, 256 * 1024));
      bytes.resize(ReadSomeAt(in->fd(), bytes.data(), bytes.size(), passed.offset + done));
      if (bytes.empty()) break;  // the file was cut short meanwhile
      concerned = &output_path;
      output.stream().Write(bytes);
      done += bytes.size();
    }
  };
  // Writes the lines passed over while they are still in the buffer, and in the caches.
  const std::function<void()> before_read = [&] {
    write_passed();
    concerned = &input;
  };
  try {
    trap.At(100);
    // The output stays open from the first file to the end of the run.
    if (!output.is_open()) output.Open();
    TextStream& out = output.stream();
    // Where this file begins in the output: a stop in the middle of it takes the output back
    // to here, so that what stays holds whole files only.
    file_start = output.Position();
    trap.At(102);
    concerned = &input;
    // The output is UTF-8: a UTF-16 or UTF-32 file is decoded by its mark, others are copied.
    in.emplace(TextStream::OpenTextFileByMark(input));
    // Reading the file being written would grow it without end.
    if (in->id() == output.id()) throw Failure("The file to join is the output file");
    can_pass =
        !remove_blank && out.line_end() == LineEnd::kCrLf && !out.capturing() && !in->is_stream();
    const long skip = options.skip_lines > 0 ? options.skip_lines : 0;
    passing = can_pass && skip == 0;
    if (options.banner) {
      trap.At(124);
      concerned = &output_path;
      out.WriteLine(*options.banner);
      concerned = &input;
    }
    const std::string name = FileNameFromPath(input);
    long counter = 0;
    long skipped = 0;
    while (trap.At(104), !out.Full() && !in->AtEndOfStream()) {
      if (options.gave_line) *options.gave_line = true;
      if (++counter % 1000 == 0) {
        trap.At(108);
        concerned = nullptr;
        window.SetProgressText("Processing string " + std::to_string(counter) + " in file " + name);
        if (pacer.Due()) {
          // What is on disk is complete whenever others get to look, and is still the output
          // when they have.
          if (passing) write_passed();
          concerned = &output_path;
          output.Flush();
          concerned = nullptr;
          pacer.Yield();
          concerned = &output_path;
          output.CheckName();
          if (pacer.Stopped()) {
            trap.At(122);
            output.CutBackTo(*file_start);
            return true;
          }
        }
        concerned = &input;
      }
      if (skipped < skip) {
        trap.At(126);
        in->ReadLine();
        // The lines after those left out are written as any others.
        if (++skipped == skip) passing = can_pass;
        continue;
      }
      if (passing) {
        trap.At(114);
        // This line and those before the next status text.
        const long passed = in->PassCrLfLines(1000 - counter % 1000, before_read);
        if (passed > 0) {
          counter += passed - 1;
          continue;
        }
        passing = false;
        write_passed();
        concerned = &input;
      }
      if (remove_blank) {
        trap.At(110);
        const std::string_view line = in->ReadLine();
        trap.At(112);
        concerned = &output_path;
        if (!IsAllSpaces(line)) out.WriteLine(line);
        concerned = &input;
      } else {
        trap.At(114);
        // This line and those before the next status text, while they end in LF alone.
        if (const long copied = in->CopyLfLines(1000 - counter % 1000, out); copied > 0) {
          counter += copied - 1;
          continue;
        }
        const std::string_view line = in->ReadLine();
        concerned = &output_path;
        out.WriteLine(line);
        concerned = &input;
      }
    }
    if (passing) {
      trap.At(114);
      write_passed();
    }
    trap.At(116);
    concerned = &output_path;
    if (add_enter) out.WriteBlankLines(1);
    trap.At(118);
    concerned = &input;
    in->Close();
    // The output stays open for the next file; the run closes it.
    trap.At(120);
    file_in = true;
  } catch (...) {
    const std::string* const failed = concerned;
    // A report lets other things run: the output first gets what this file gave it.
    if (failed != &output_path && output.is_open()) {
      try {
        if (passing && in) write_passed();
        concerned = &output_path;
        output.Flush();
      } catch (...) {
        if (concerned == &output_path) {
          trap.ReportCurrentFailure(output_path);
          return false;
        }
        // The input failed again: what it still held is lost with it.
      }
    }
    // What went in before the failure stays: the file is in the output in part.
    try {
      file_in = file_start && output.is_open() && output.Position() > *file_start;
    } catch (...) {
      // An output that cannot tell where it stands is reported as failed already.
    }
    trap.ReportCurrentFailure(failed ? *failed : std::string());
    return failed != &output_path;
  }
  return true;
}

bool JoinFilesVertically(JoinOutput& output, JoinControls& window, ErrorTrap& trap, Pacer& pacer,
                         const JoinOptions& options, JoinTally* tally) {
  JoinTally ignored;
  JoinTally& counted = tally ? *tally : ignored;
  bool output_written = true;
  int count = 0;
  trap.Run(126, [&] { count = window.RowCount(); });
  counted.files = count;
  // The files on disk as of the last flush: an output that fails keeps those whole.
  int files_flushed = 0;
  // The header that every file repeats comes from the first file that gives a line: a file
  // before it that is missing, unreadable or empty takes nothing with it.
  bool header_given = false;
  // A failed output would fail again for every later file: the first report ends the loop. A
  // stop ends it before the next file, or inside the file under way, which the join then takes
  // back out of the output.
  for (int i = 1; i <= count && output_written && !output.Full() && !pacer.Stopped(); ++i) {
    std::string path;
    trap.Run(130, [&] { path = window.RowText(i); });
    trap.Run(132, [&] { ShowFileShare(window, i); });
    trap.Run(134, [&] { window.SetProgressText(ProcessingText(path)); });
    trap.Run(136, [&] {
      if (!pacer.Due()) return;
      // Whatever runs meanwhile finds the output complete up to the last file joined; an
      // output that fails, or whose name was turned to another file, ends the run.
      output_written = false;
      output.Flush();
      files_flushed = counted.files_in;
      pacer.Yield();
      output.CheckName();
      output_written = true;
    });
    if (!output_written || pacer.Stopped()) break;
    trap.Run(138, [&] { window.SetBusyPointer(true); });
    bool in_output = false;
    trap.Run(140, [&] {
      AppendOptions append;
      if (header_given) append.skip_lines = options.skip_lines;
      if (options.banner) append.banner = BannerText(options.banner_pattern, path, i);
      append.gave_line = &header_given;
      output_written =
          AppendFileToOutput(path, output, window.IsAddEnterOn(), window.IsRemoveBlankOn(), window,
                             pacer, append, &in_output);
    });
    if (in_output) ++counted.files_in;
  }
  if (output_written) {
    trap.Run(170, [&] {
      output_written = false;
      output.Close();
      output_written = true;
    });
  }
  if (!output_written) counted.files_in = files_flushed;
  return output_written;
}

}  // namespace weftline
