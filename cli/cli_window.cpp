#include "cli/cli_window.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "common/codepage.h"

namespace weftline {
namespace {

// `text` with the characters that would steer a terminal written as escapes (\n, \033, ...),
// and the backslash doubled so that the escapes stay unambiguous. A file name may hold any of
// them.
std::string EscapedForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto octal = [&](unsigned char byte) {
    const char digits[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                           static_cast<char>('0' + ((byte >> 3) & 7)),
                           static_cast<char>('0' + (byte & 7))};
    out.append(digits, sizeof digits);
  };
  while (!text.empty()) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8(text, cp);
    if (n == 0) {
      octal(static_cast<unsigned char>(text[0]));  // not UTF-8: the byte itself
      text.remove_prefix(1);
      continue;
    }
    switch (cp) {
      case U'\\':
        out += "\\\\";
        break;
      case U'\a':
        out += "\\a";
        break;
      case U'\b':
        out += "\\b";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\v':
        out += "\\v";
        break;
      case U'\f':
        out += "\\f";
        break;
      case U'\r':
        out += "\\r";
        break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
          for (std::size_t i = 0; i < n; ++i) octal(static_cast<unsigned char>(text[i]));
        } else {
          out.append(text.substr(0, n));
        }
    }
    text.remove_prefix(n);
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
  std::string line = percent + EscapedForTerminal(text);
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

void CliWindow::ShowMessage(std::string_view text) { ShowLine(text); }

void CliWindow::ShowLine(std::string_view text) {
  ClearProgressLine();
  std::string line = "weftline-join: ";
  line += terminal_ ? EscapedForTerminal(text) : std::string(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void CliWindow::ShowFailure(std::string_view, std::string_view path, std::string_view reason) {
  // The procedure and line are for a screenshot of the window's report; here the file and the
  // reason say it all.
  ++reports_;
  ShowLine(path.empty() ? std::string(reason) : std::string(path) + ": " + std::string(reason));
}

void CliWindow::ShowErrorReport(std::string_view text) {
  // Only the description, the report's first line.
  ++reports_;
  ShowLine(text.substr(0, text.find('\r')));
}

}  // namespace weftline
