#include "engine/text_file_reader.h"

#include "common/codepage.h"
#include "engine/file_handle.h"

namespace weftline {

LineArray SplitToLines(std::string_view text) { return LineArray::CopyFrom(text, true); }

LineArray TextFileReader::ReadFileLines(const std::string& path) {
  unicode_flag_ = DetectUnicodeBOM(path);
  return utf8_flag_ ? ReadFileUTF8(path) : ReadTextStreamLines(path);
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

LineArray TextFileReader::ReadTextStreamLines(const std::string& path) {
  // The whole file is needed anyway, so it is read in one go and cut where a text stream's
  // ReadLine would cut it.
  MappedVector<char> bytes = ReadWholeFile(path);
  if (!unicode_flag_) return LineArray::FromStream(std::move(bytes));
  return LineArray::CopyFrom(DecodeMarkedUnicode({bytes.data(), bytes.size()}), false);
}

LineArray TextFileReader::ReadFileUTF8(const std::string& path) {
  MappedVector<char> bytes = ReadWholeFile(path);
  const std::string_view all(bytes.data(), bytes.size());
  const std::size_t skip = all.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  if (IsValidUtf8(all.substr(skip))) return LineArray::FromCrLf(std::move(bytes), skip);
  return LineArray::CopyFrom(ReplaceInvalidUtf8(all.substr(skip)), true);
}

}  // namespace weftline
