// The text file reader, the line array, the line reader's counting and both of its ways of
// handing out lines against plain references: the input is written to a real file and read back
// every way the joins read it.
// Input: the file's bytes; when the first byte is odd, the file starts with filler that puts
// the end of the stream's first buffer inside the input, so lines and CR LF pairs are cut
// between two reads.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "engine/line_reader.h"
#include "engine/text_file_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"

namespace {

using Lines = std::vector<std::string>;

// The size of the stream's read buffer. Were it to change, the inputs would still be checked,
// only the cut would fall elsewhere.
constexpr std::size_t kStreamBuffer = weftline::kFileBufferSize;

// Lines as the kStream cut gives them: a line ends at CR LF, at LF and at CR, and a final
// terminator adds no line.
Lines StreamLines(std::string_view text) {
  Lines lines;
  while (!text.empty()) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(0, end));
    if (end == text.size()) break;
    const bool pair = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (pair ? 2 : 1));
  }
  return lines;
}

// Lines cut at every CR LF pair only.
Lines CrLfLines(std::string_view text) {
  Lines lines;
  for (;;) {
    const std::size_t at = text.find("\r\n");
    lines.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return lines;
    text.remove_prefix(at + 2);
  }
}

// A reader's result always holds one line at least.
Lines AtLeastOne(Lines lines) {
  if (lines.empty()) lines.emplace_back();
  return lines;
}

Lines Collect(const weftline::LineArray& array) {
  Lines lines;
  for (std::size_t i = 0; i < array.size(); ++i) lines.emplace_back(array[i]);
  return lines;
}

// Lines as the vertical join reads them: decoded by a UTF-16 or UTF-32 mark, else as they are.
Lines ReadStream(const std::string& path) {
  auto reader = weftline::LineReader::Open(path, weftline::LineCut::kDecoded);
  Lines lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  return lines;
}

// Filler of `size` bytes: lines of 1023 letters, or a single line without end when `one_line`.
std::string Filler(std::size_t size, bool one_line) {
  std::string filler(size, 'f');
  if (!one_line)
    for (std::size_t i = 1023; i < size; i += 1024) filler[i] = '\n';
  return filler;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace weftline;
  const std::string_view input = fuzz::AsText(data, size);

  FUZZ_CHECK(Collect(weftline::LineArray::CopyFrom(input, weftline::LineCut::kCrLf)) ==
             CrLfLines(input));

  std::string file(input);
  const bool filled = size >= 2 && (data[0] & 1) != 0;
  if (filled) {
    const std::size_t inside = data[1] % size;
    file = Filler(kStreamBuffer - inside, (data[0] & 2) != 0) + file;
  }
  const std::string path = weftline::fuzz::RunFolder() + "/input.txt";
  weftline::fuzz::WriteFile(path, file);

  using namespace std::string_view_literals;
  const std::string_view f = file;
  const bool utf32 = f.starts_with("\xFF\xFE\0\0"sv) || f.starts_with("\0\0\xFE\xFF"sv);
  const bool utf16 = f.starts_with("\xFF\xFE"sv) || f.starts_with("\xFE\xFF"sv);
  const bool utf8 = !utf32 && f.starts_with(weftline::kUtf8Mark);

  TextFileReader reader;
  const Lines read = Collect(reader.ReadFileLines(path));
  FUZZ_CHECK(reader.UnicodeFlag() == (utf32 || utf16));
  FUZZ_CHECK(reader.UTF8Flag() == utf8);
  if (utf32 || utf16) {
    FUZZ_CHECK(read == AtLeastOne(StreamLines(DecodeMarkedUnicode(f))));
  } else if (utf8) {
    FUZZ_CHECK(read == CrLfLines(ReplaceInvalidUtf8(f.substr(3))));
  } else {
    FUZZ_CHECK(read == AtLeastOne(StreamLines(f)));
  }

  // The horizontal join counts a file's lines first and then reads them one at a time: both
  // agree with the whole-file reader, through buffers small enough to cut lines and pairs.
  TextFileReader counting;
  const LineCut cut = counting.DetectLineCut(path);
  FUZZ_CHECK(counting.CountFileLines(path, cut) == read.size());
  const std::size_t counted_through = 16 + (size > 0 ? data[size - 1] % 64 : 0);
  FUZZ_CHECK(LineReader::Open(path, cut, counted_through).CountLines() == read.size());
  LineReader stream = LineReader::Open(path, cut, 16);
  Lines streamed;
  while (const std::optional<std::string_view> line = stream.Next()) streamed.emplace_back(*line);
  FUZZ_CHECK(streamed == read);

  FUZZ_CHECK(ReadStream(path) ==
             (utf32 || utf16 ? StreamLines(DecodeMarkedUnicode(f)) : StreamLines(f)));
  return 0;
}
