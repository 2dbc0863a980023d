#include "cli/cli_window.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/stop_signals.h"
#include "common/shell_quote.h"
#include "engine/horizontal_join.h"

namespace weftline {
namespace {

// `text`, a message or progress text that may end in a file's name, as it may be shown: the
// name after the first ": " or " in file " (the engine's texts put it last) in $'...' quoting
// when it needs that. A text without either lead that needs quoting is quoted whole.
std::string ShownText(std::string_view text) {
  if (!NeedsShellQuoting(text)) return std::string(text);
  std::size_t lead = std::string_view::npos, lead_size = 0;
  for (std::string_view candidate : {std::string_view(": "), std::string_view(" in file ")}) {
    const std::size_t at = text.find(candidate);
    if (at < lead) {
      lead = at;
      lead_size = candidate.size();
    }
  }
  if (lead == std::string_view::npos || NeedsShellQuoting(text.substr(0, lead)))
    return ShellQuoted(text);
  const std::size_t name = lead + lead_size;
  return std::string(text.substr(0, name)) + ShellQuoted(text.substr(name));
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

bool CliWindow::StopRequested() const { return CaughtStopSignal() != 0; }

void CliWindow::SetProgressText(std::string_view text) {
  if (!terminal_ || text == kProgressRestingText) {
    ClearProgressLine();
    return;
  }
  // Ten redraws a second are plenty to read and cost nothing next to the join.
  const auto now = std::chrono::steady_clock::now();
  if (progress_shown_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  char percent[16];
  std::snprintf(percent, sizeof percent, "[%3d%%] ", static_cast<int>(percent_));
  std::string line = percent + ShownText(text);
  CutToWidth(line, static_cast<std::size_t>(TerminalWidth() - 1));
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  progress_shown_ = true;
}

void CliWindow::ClearProgressLine() {
  if (!progress_shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progress_shown_ = false;
}

void CliWindow::ShowMessage(std::string_view text) { ShowLine(ShownText(text)); }

void CliWindow::ShowFolderMissing(std::string_view folder_text) {
  if (folder_text.empty()) {
    ShowLine("no output folder: name one with -o FOLDER, or write to --stdout");
    return;
  }
  struct stat st {};
  const std::string folder(folder_text);
  // There, but a file: the system's own word for it. Missing: what -o wants.
  const int error = ::stat(folder.c_str(), &st) == 0 ? ENOTDIR : errno;
  ShowNameAndReason(folder_text, error == ENOENT ? "no such folder: -o must name an existing folder"
                                                 : std::strerror(error));
}

void CliWindow::ShowLinkLeftOut(std::string_view path, std::string_view folder) {
  ShowLine(ShellQuoted(path) + ": link leads outside " + ShellQuoted(folder) + "; left out");
}

void CliWindow::ShowNameAndReason(std::string_view path, std::string_view reason) {
  ShowLine(path.empty() ? ShownText(reason) : ShellQuoted(path) + ": " + ShownText(reason));
}

void CliWindow::ShowLine(std::string_view shown) {
  ClearProgressLine();
  std::string line = "weftline-join: ";
  line += shown;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void CliWindow::ShowFailure(std::string_view, std::string_view path, std::string_view reason) {
  // The procedure and line are for a screenshot of the window's report; here the file and the
  // reason say it all.
  ++reports_;
  // The join's own sentence, worded here as the rest of a line that names the file first.
  if (reason == kChangedWhileJoined) reason = "changed while it was being joined";
  ShowNameAndReason(path, reason);
}

void CliWindow::ShowErrorReport(std::string_view text) {
  // Only the description, the report's first line.
  ++reports_;
  ShowLine(ShownText(text.substr(0, text.find('\r'))));
}

}  // namespace weftline
