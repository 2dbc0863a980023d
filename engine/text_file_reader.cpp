/*
 * Reads a file's lines, or counts them, choosing how to cut and decode them from the mark at the
 * file's start. DetectMark sets utf8_flag_ and returns whether a Unicode mark is present. The
 * reading methods then use utf8_flag_ and unicode_flag_, so a mark must be detected for a file
 * before its lines are read. Valid text without a Unicode mark is cut in place; other text is
 * decoded or repaired into a copy first.
 */
#include "engine/text_file_reader.h"

#include <algorithm>

#include "common/codepage.h"
#include "engine/file_handle.h"
#include "engine/input_decoding.h"
#include "engine/text_marks.h"

namespace weftline {

// The flags are members set only by DetectMark, so the readers called alone would go by the
// previous file's mark.
LineArray TextFileReader::ReadFileLines(const std::string& path) {
  unicode_flag_ = DetectUnicodeBOM(path);
  return utf8_flag_ ? ReadFileUTF8(path) : ReadTextStreamLines(path);
}

LineCut TextFileReader::DetectLineCut(const std::string& path) {
  unicode_flag_ = DetectUnicodeBOM(path);
  if (utf8_flag_) return LineCut::kCrLf;
  return unicode_flag_ ? LineCut::kDecoded : LineCut::kStream;
}

// A UTF-8 mark gives CR LF cutting, any other Unicode mark decoding, and no mark the stream cut.
LineCut TextFileReader::LineCutOf(std::string_view start) {
  unicode_flag_ = DetectMark(start);
  if (utf8_flag_) return LineCut::kCrLf;
  return unicode_flag_ ? LineCut::kDecoded : LineCut::kStream;
}

std::size_t TextFileReader::CountFileLines(const std::string& path, LineCut cut,
                                           struct stat* status) {
  LineReader reader = LineReader::Open(path, cut, kFileBufferSize, 0, decompress_);
  // Conversion is applied only to kDecoded cuts.
  if (convert_ && cut == LineCut::kDecoded) reader.ConvertText(*convert_);
  if (status != nullptr) *status = reader.opened();
  return reader.CountLines();
}

bool TextFileReader::DetectUnicodeBOM(const std::string& path) {
  return DetectMark(ReadInputStart(path, 4, decompress_, &decoder_memory_, decoder_limit_));
}

bool TextFileReader::DetectMark(std::string_view start) {
  // utf8_flag_ is set only when UnicodeMarkOf finds nothing and the start begins with kUtf8Mark.
  utf8_flag_ = !UnicodeMarkOf(start) && start.starts_with(kUtf8Mark);
  return UnicodeMarkOf(start).has_value();
}

LineArray TextFileReader::ReadTextStreamLines(const std::string& path) {
  // The whole file is needed anyway, so it is read in one go and cut where a reader would cut
  // it line by line.
  return StreamLinesOf(ReadWholeInput(path, decompress_));
}

LineArray TextFileReader::StreamLinesOf(MappedVector<char> bytes) const {
  if (!unicode_flag_) return LineArray::Cut(std::move(bytes), LineCut::kStream);
  return LineArray::CopyFrom(DecodeMarkedUnicode({bytes.data(), bytes.size()}), LineCut::kStream);
}

LineArray TextFileReader::ReadFileUTF8(const std::string& path) {
  return Utf8LinesOf(ReadWholeInput(path, decompress_));
}

LineArray TextFileReader::Utf8LinesOf(MappedVector<char> bytes) {
  const std::string_view all(bytes.data(), bytes.size());
  const std::size_t skip = all.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
  // Valid text keeps its buffer and is cut after the mark; otherwise invalid bytes are replaced in
  // a copy.
  if (IsValidUtf8(all.substr(skip))) return LineArray::Cut(std::move(bytes), LineCut::kCrLf, skip);
  return LineArray::CopyFrom(ReplaceInvalidUtf8(all.substr(skip)), LineCut::kCrLf);
}

}  // namespace weftline
