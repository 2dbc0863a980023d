#include "common/shell_quote.h"

#include "common/codepage.h"

namespace weftline {

namespace {

// A code point that steers a terminal: C0, DEL and C1 controls.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

void AppendOctal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// The short escape of a C0 control that has one, or nullptr.
const char* ShortEscape(char32_t cp) {
  switch (cp) {
    case U'\a':
      return "\\a";
    case U'\b':
      return "\\b";
    case U'\t':
      return "\\t";
    case U'\n':
      return "\\n";
    case U'\v':
      return "\\v";
    case U'\f':
      return "\\f";
    case U'\r':
      return "\\r";
    default:
      return nullptr;
  }
}

}  // namespace

bool NeedsShellQuoting(std::string_view name) {
  while (!name.empty()) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8(name, cp);
    if (n == 0 || IsControl(cp)) return true;
    name.remove_prefix(n);
  }
  return false;
}

std::string ShellQuoted(std::string_view name) {
  if (!NeedsShellQuoting(name)) return std::string(name);
  std::string out = "$'";
  out.reserve(name.size() + 8);
  while (!name.empty()) {
    char32_t cp = 0;
    std::size_t n = DecodeUtf8(name, cp);
    if (n == 0) {
      n = 1;  // a byte that is not UTF-8 is shown as that byte
      AppendOctal(out, static_cast<unsigned char>(name[0]));
    } else if (const char* escape = ShortEscape(cp)) {
      out += escape;
    } else if (IsControl(cp)) {
      for (std::size_t i = 0; i < n; ++i) AppendOctal(out, static_cast<unsigned char>(name[i]));
    } else if (cp == U'\\' || cp == U'\'') {
      out += '\\';
      out += static_cast<char>(cp);
    } else {
      out.append(name.substr(0, n));
    }
    name.remove_prefix(n);
  }
  out += '\'';
  return out;
}

}  // namespace weftline
