#include "cli/cli_window.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace weftline {
namespace {

// The report's line breaks (CR LF, and bare CRs between blocks) as a terminal shows them.
std::string WithNativeLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back('\n');
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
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

void CliWindow::SetProgressText(std::string_view text) {
  if (!terminal_ || text == "Progress Bar") {
    ClearProgressLine();
    return;
  }
  // Ten redraws a second are plenty to read and cost nothing next to the join.
  const auto now = std::chrono::steady_clock::now();
  if (progress_shown_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  char percent[16];
  std::snprintf(percent, sizeof percent, "[%3d%%] ", static_cast<int>(percent_));
  std::string line = percent + std::string(text);
  const auto width = static_cast<std::size_t>(TerminalWidth() - 1);
  if (line.size() > width) line.resize(width);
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

void CliWindow::ShowMessage(std::string_view text) {
  if (text == "Done.") return;  // silent on success
  ClearProgressLine();
  std::fprintf(stderr, "weftline-join: %.*s\n", static_cast<int>(text.size()), text.data());
}

void CliWindow::ShowErrorReport(std::string_view text) {
  ++reports_;
  ClearProgressLine();
  std::fprintf(stderr, "%s\n\n", WithNativeLineEnds(text).c_str());
}

}  // namespace weftline
