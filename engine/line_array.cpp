#include "engine/line_array.h"

#include <cstring>

#include "engine/line_break.h"

namespace weftline {

LineArray LineArray::FromStream(MappedVector<char> text, std::size_t skip) {
  LineArray lines;
  const char* data = text.data();
  const std::size_t size = text.size();
  const bool has_cr = size > skip && std::memchr(data + skip, '\r', size - skip) != nullptr;
  std::size_t pos = skip;
  if (pos >= size) lines.ends_.push_back(pos);
  while (pos < size) {
    const LineBreak line = FindLineBreak(data + pos, size - pos, /*at_end=*/true, has_cr);
    lines.ends_.push_back(pos + line.content);
    pos += line.content + line.terminator;
    if (line.terminator == 0) break;
  }
  lines.text_ = std::move(text);
  lines.skip_ = skip;
  return lines;
}

LineArray LineArray::FromCrLf(MappedVector<char> text, std::size_t skip) {
  LineArray lines;
  const std::string_view all(text.data(), text.size());
  std::size_t pos = skip;
  for (;;) {
    const std::size_t at = all.find("\r\n", pos);
    if (at == std::string_view::npos) break;
    lines.ends_.push_back(at);
    pos = at + 2;
  }
  lines.ends_.push_back(all.size());
  lines.text_ = std::move(text);
  lines.skip_ = skip;
  lines.crlf_only_ = true;
  return lines;
}

LineArray LineArray::CopyFrom(std::string_view text, bool crlf_only) {
  MappedVector<char> copy;
  copy.resize(text.size());
  if (!text.empty()) std::memcpy(copy.data(), text.data(), text.size());
  return crlf_only ? FromCrLf(std::move(copy)) : FromStream(std::move(copy));
}

}  // namespace weftline
