#include "engine/text_file_reader.h"

#include <sys/stat.h>

#include "common/codepage.h"
#include "engine/file_handle.h"
#include "engine/text_stream.h"

namespace weftline {

LineArray SplitToLines(std::string_view text) {
  LineArray lines;
  lines.Reserve(text.size());
  std::size_t begin = 0;
  for (;;) {
    const std::size_t at = text.find("\r\n", begin);
    if (at == std::string_view::npos) break;
    lines.Append(text.substr(begin, at - begin));
    begin = at + 2;
  }
  lines.Append(text.substr(begin));
  return lines;
}

LineArray TextFileReader::ReadFileLines(const std::string& path) {
  unicode_flag_ = DetectUnicodeBOM(path);
  return utf8_flag_ ? ReadFileUTF8(path) : ReadFileFSO(path);
}

bool TextFileReader::DetectUnicodeBOM(const std::string& path) {
  utf8_flag_ = false;
  const std::string start = ReadFileStart(path, 4);
  auto starts = [&](std::string_view mark) { return start.compare(0, mark.size(), mark) == 0; };
  using namespace std::string_view_literals;
  if (start.size() >= 4 && (starts("\xFF\xFE\x00\x00"sv) || starts("\x00\x00\xFE\xFF"sv)))
    return true;
  if (start.size() >= 3 && starts("\xEF\xBB\xBF"sv)) {
    utf8_flag_ = true;
    return false;
  }
  return start.size() >= 2 && (starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv));
}

LineArray TextFileReader::ReadFileFSO(const std::string& path) {
  TextStream stream = TextStream::OpenTextFile(path, IoMode::kForReading, false, unicode_flag_);
  LineArray lines;
  struct stat st {};
  if (::fstat(stream.fd(), &st) == 0 && S_ISREG(st.st_mode))
    lines.Reserve(static_cast<std::size_t>(st.st_size));
  if (stream.AtEndOfStream()) {
    lines.Append({});
  } else {
    while (!stream.AtEndOfStream()) lines.Append(stream.ReadLine());
  }
  stream.Close();
  return lines;
}

LineArray TextFileReader::ReadFileUTF8(const std::string& path) {
  std::string bytes = ReadWholeFile(path);
  std::string_view text(bytes);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (IsValidUtf8(text)) return SplitToLines(text);
  return SplitToLines(ReplaceInvalidUtf8(text));
}

}  // namespace weftline
