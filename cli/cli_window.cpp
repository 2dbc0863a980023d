#include "cli/cli_window.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "cli/stop_signals.h"
#include "common/paths.h"
#include "common/shell_quote.h"
#include "engine/start_joining.h"
#include "host/encoding_notes.h"

namespace weftline {
namespace {

// `text` as it may be shown: the file it names in $'...' quoting when that needs it, or the
// whole text so quoted when it names none or needs quoting elsewhere too.
std::string Shown(const UserText& text) {
  if (!NeedsShellQuoting(text.text())) return text.text();
  if (text.path().empty() || NeedsShellQuoting(text.before()) || NeedsShellQuoting(text.after()))
    return ShellQuoted(text.text());
  return std::string(text.before()) + ShellQuoted(text.path()) + std::string(text.after());
}

// `line` cut to at most `width` bytes, never inside a UTF-8 sequence.
void CutToWidth(std::string& line, std::size_t width) {
  if (line.size() <= width) return;
  std::size_t end = width;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  line.resize(end);
}

int TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

CliWindow::CliWindow(CliRequest request)
    : request_(std::move(request)), terminal_(::isatty(STDERR_FILENO) == 1) {}

CliWindow::~CliWindow() { ClearProgressLine(); }

std::string CliWindow::RowText(int row) {
  const std::string_view line = rows_.at(static_cast<std::size_t>(row - 1));
  const std::string& folder = folders_[row_folders_[static_cast<std::size_t>(row - 1)]];
  if (folder.empty() || line.front() == '/') return std::string(line);
  return AbsolutePathFrom(folder, std::string(line));
}

void CliWindow::ReserveRows(std::size_t rows, std::size_t bytes) {
  rows_.Reserve(rows, bytes);
  row_folders_.reserve(row_folders_.size() + rows);
}

std::uint32_t CliWindow::AddListFolder(std::string folder) {
  folders_.push_back(std::move(folder));
  return static_cast<std::uint32_t>(folders_.size() - 1);
}

bool CliWindow::StopRequested() const { return CaughtStopSignal() != 0; }

void CliWindow::SetProgressText(const UserText& text) {
  if (!terminal_) return;
  // Ten redraws a second are plenty to read and cost nothing next to the join.
  const auto now = std::chrono::steady_clock::now();
  if (progress_shown_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  char percent[16];
  std::snprintf(percent, sizeof percent, "[%3d%%] ", static_cast<int>(percent_));
  std::string line = percent + Shown(text);
  CutToWidth(line, static_cast<std::size_t>(TerminalWidth() - 1));
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  progress_shown_ = true;
}

void CliWindow::SetProgressResting() { ClearProgressLine(); }

void CliWindow::ClearProgressLine() {
  if (!progress_shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progress_shown_ = false;
}

void CliWindow::ShowMessage(const UserText& text) { ShowLine(Shown(text)); }

void CliWindow::ShowRefusal(const JoinRefusal& refusal) {
  switch (refusal.reason) {
    case JoinRefusal::Reason::kNoFolder:
      if (refusal.path.empty()) {
        ShowLine("no output folder: name one with -o FOLDER, or write to --stdout");
      } else if (refusal.error == std::errc::no_such_file_or_directory) {
        ShowNameAndReason(refusal.path, "no such folder: -o must name an existing folder");
      } else {
        // There, but a file, or out of reach: the system's own word for it.
        ShowNameAndReason(refusal.path, refusal.error.message());
      }
      return;
    case JoinRefusal::Reason::kRowIsOutput:
      for (const JoinRefusal::Row& row : refusal.rows)
        ShowNameAndReason(row.path, "input file is output file");
      return;
    default:
      ShowMessage(refusal.message);
  }
}

void CliWindow::ShowLinkLeftOut(std::string_view path, std::string_view folder) {
  ShowLine(ShellQuoted(path) + ": link leads outside " + ShellQuoted(folder) + "; left out");
}

void CliWindow::ShowNameAndReason(std::string_view path, std::string_view reason) {
  ShowLine(path.empty() ? Shown(reason) : ShellQuoted(path) + ": " + Shown(reason));
}

void CliWindow::ShowLine(std::string_view shown) {
  ClearProgressLine();
  std::string line = "weftline-join: ";
  line += shown;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void CliWindow::JoinEnded(const JoinTally& tally) {
  ShowWhatOutputHolds(tally);
  ShowEncodingNotes(tally.encoding_notes);
}

void CliWindow::ShowEncodingNotes(const EncodingNotes& notes) {
  if (notes.empty()) return;
  // Each file as the failures name it: quoted where a terminal would act on its name.
  const auto shown = [](const std::string& path) {
    if (path == "/dev/stdin") return std::string("standard input");
    return NeedsShellQuoting(path) ? ShellQuoted(path) : path;
  };
  EncodingNotes named = notes;
  for (std::string& path : named.by_fallback) path = shown(path);
  for (EncodingNotes::Count& count : named.unreadable) count.path = shown(count.path);
  for (EncodingNotes::Count& count : named.unwritable) count.path = shown(count.path);
  // A log names every file read by default, however many: a script may act on each.
  for (const std::string& line : EncodingNoteLines(named, false, named.by_fallback.size()))
    ShowLine(line);
}

void CliWindow::ShowWhatOutputHolds(const JoinTally& tally) {
  if (tally.end != JoinTally::End::kOutputFailed || !tally.cut_back) return;
  const std::string held =
      tally.horizontal
          ? "the first " + std::to_string(tally.rows) + (tally.rows == 1 ? " row" : " rows")
          : std::to_string(tally.files_in) + " of " + std::to_string(tally.files) +
                (tally.files == 1 ? " file" : " files");
  if (!stream_name_.empty()) {
    // What went down the stream stays there: how much, and what of the join that is.
    std::string part;
    if (tally.part_follows)
      part = tally.horizontal ? ", then part of the rows after them" : ", then part of the next";
    ShowLine(stream_name_ + " received " + std::to_string(tally.stream_bytes) + " bytes: " + held +
             " whole" + part);
    return;
  }
  const std::string path = OutputPathFor(request_.output_folder, request_.options.output_name);
  struct stat st {};
  // An output that was never made holds nothing to speak of.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  ShowLine(ShellQuoted(path) + " holds " + held);
}

void CliWindow::ShowFailure(std::string_view, const FailureParts& failure) {
  // The procedure and line are for a screenshot of the window's report; here the file and the
  // reason say it all.
  ++reports_;
  std::string_view reason = failure.reason;
  // The join's own sentences, worded here as the rest of a line that names the file first.
  if (failure.kind == FailureKind::kChangedWhileJoined)
    reason = "changed while it was being joined";
  // A FILE "-" is read through this name; the user gave no name, so none is shown.
  std::string_view path = failure.path;
  if (path == "/dev/stdin") path = "standard input";
  ShowNameAndReason(path, reason);
}

}  // namespace weftline
