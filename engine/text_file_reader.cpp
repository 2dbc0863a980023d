#include "engine/text_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/codepage.h"
#include "common/failure.h"
#include "engine/line_break.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace weftline {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The line ends of a file read piece by piece.
class BreakCounter {
 public:
  // Counts the ends in the next `size` bytes of the file.
  void Add(const char* data, std::size_t size) {
    if (size == 0) return;
    if (last_ == '\r' && data[0] == '\n') ++crlf_;
    Count(data, size);
    last_ = data[size - 1];
    bytes_ += size;
  }
  // As many lines as a text stream reads: an end of line each, CR LF counted once, and a last
  // line without one; an empty file has one empty line.
  std::size_t StreamLines() const {
    if (bytes_ == 0) return 1;
    const bool ends_with_break = last_ == '\r' || last_ == '\n';
    return lf_ + cr_ - crlf_ + (ends_with_break ? 0 : 1);
  }
  // As many lines as cutting at every CR LF gives.
  std::size_t CrLfLines() const { return crlf_ + 1; }

 private:
  void Count(const char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // 16 bytes a step, counted in byte lanes that are summed before they can overflow. Each step
    // also looks one byte ahead for the LF of a CR LF, so it stops 17 bytes before the end.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    auto sum = [&](__m128i lanes) {
      const __m128i halves = _mm_sad_epu8(lanes, zero);
      return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
    };
    while (n - i >= 17) {
      std::size_t steps = std::min<std::size_t>((n - i - 1) / 16, 255);
      __m128i lfs = zero, crs = zero, pairs = zero;
      for (; steps > 0; --steps, i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i is_cr = _mm_cmpeq_epi8(bytes, cr);
        lfs = _mm_sub_epi8(lfs, _mm_cmpeq_epi8(bytes, lf));
        crs = _mm_sub_epi8(crs, is_cr);
        pairs = _mm_sub_epi8(pairs, _mm_and_si128(is_cr, _mm_cmpeq_epi8(next, lf)));
      }
      lf_ += sum(lfs);
      cr_ += sum(crs);
      crlf_ += sum(pairs);
    }
#endif
    for (; i < n; ++i) {
      if (p[i] == '\n') {
        ++lf_;
      } else if (p[i] == '\r') {
        ++cr_;
        if (i + 1 < n && p[i + 1] == '\n') ++crlf_;
      }
    }
  }

  std::size_t lf_ = 0, cr_ = 0, crlf_ = 0, bytes_ = 0;
  char last_ = 0;
};

}  // namespace

LineArray TextFileReader::ReadFileLines(const std::string& path) {
  unicode_flag_ = DetectUnicodeBOM(path);
  return utf8_flag_ ? ReadFileUTF8(path) : ReadTextStreamLines(path);
}

LineCut TextFileReader::DetectLineCut(const std::string& path) {
  unicode_flag_ = DetectUnicodeBOM(path);
  if (utf8_flag_) return LineCut::kCrLf;
  return unicode_flag_ ? LineCut::kDecoded : LineCut::kStream;
}

std::size_t TextFileReader::CountFileLines(const std::string& path, LineCut cut,
                                           MappedVector<char>& scratch, struct stat* status) {
  struct stat st {};
  if (cut == LineCut::kDecoded) {
    TextStream stream = TextStream::OpenTextFileByMark(path);
    if (status != nullptr && ::fstat(stream.fd(), status) != 0) throw SystemFailure(errno);
    std::size_t lines = 1;
    if (!stream.AtEndOfStream()) {
      for (lines = 0; !stream.AtEndOfStream(); ++lines) stream.ReadLine();
    }
    return lines;
  }
  // The UTF-8 mark holds no line end, so the bytes are counted as they are.
  const FileHandle file = OpenInput(path, status != nullptr ? *status : st);
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  BreakCounter counter;
  while (const std::size_t n = ReadSome(file.get(), scratch.data(), scratch.size()))
    counter.Add(scratch.data(), n);
  return cut == LineCut::kCrLf ? counter.CrLfLines() : counter.StreamLines();
}

bool TextFileReader::DetectUnicodeBOM(const std::string& path) {
  return DetectMark(ReadFileStart(path, 4));
}

bool TextFileReader::DetectMark(std::string_view start) {
  utf8_flag_ = false;
  auto starts = [&](std::string_view mark) { return start.substr(0, mark.size()) == mark; };
  using namespace std::string_view_literals;
  if (start.size() >= 4 && (starts("\xFF\xFE\x00\x00"sv) || starts("\x00\x00\xFE\xFF"sv)))
    return true;
  if (start.size() >= 3 && starts(kUtf8Mark)) {
    utf8_flag_ = true;
    return false;
  }
  return start.size() >= 2 && (starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv));
}

LineArray TextFileReader::ReadTextStreamLines(const std::string& path) {
  // The whole file is needed anyway, so it is read in one go and cut where a text stream's
  // ReadLine would cut it.
  return StreamLinesOf(ReadWholeFile(path));
}

LineArray TextFileReader::StreamLinesOf(MappedVector<char> bytes) const {
  if (!unicode_flag_) return LineArray::FromStream(std::move(bytes));
  return LineArray::CopyFrom(DecodeMarkedUnicode({bytes.data(), bytes.size()}), false);
}

LineArray TextFileReader::ReadFileUTF8(const std::string& path) {
  return Utf8LinesOf(ReadWholeFile(path));
}

LineArray TextFileReader::Utf8LinesOf(MappedVector<char> bytes) {
  const std::string_view all(bytes.data(), bytes.size());
  const std::size_t skip = all.substr(0, 3) == kUtf8Mark ? 3 : 0;
  if (IsValidUtf8(all.substr(skip))) return LineArray::FromCrLf(std::move(bytes), skip);
  return LineArray::CopyFrom(ReplaceInvalidUtf8(all.substr(skip)), true);
}

LineArray TextFileReader::ReadStreamLines(const std::string& path) {
  MappedVector<char> bytes = ReadWholeFile(path);
  unicode_flag_ = DetectMark({bytes.data(), std::min<std::size_t>(bytes.size(), 4)});
  return utf8_flag_ ? Utf8LinesOf(std::move(bytes)) : StreamLinesOf(std::move(bytes));
}

LineStream LineStream::Open(const std::string& path, LineCut cut, std::size_t buffer_size,
                            std::uint64_t least_size) {
  LineStream stream;
  stream.cut_ = cut;
  stream.least_size_ = least_size;
  if (cut == LineCut::kDecoded) {
    stream.decoded_ = TextStream::OpenTextFileByMark(path);
    return stream;
  }
  stream.file_ = OpenInput(path);
  ::posix_fadvise(stream.file_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  stream.buffer_.resize(std::max<std::size_t>(buffer_size, 16));
  if (cut == LineCut::kCrLf) {
    while (stream.end_ < kUtf8Mark.size() && stream.Fill()) {
    }
    if (std::string_view(stream.buffer_.data(), stream.end_).substr(0, 3) == kUtf8Mark)
      stream.begin_ = kUtf8Mark.size();
  }
  return stream;
}

struct stat LineStream::Status() const {
  struct stat st {};
  if (::fstat(decoded_ ? decoded_->fd() : file_.get(), &st) != 0) throw SystemFailure(errno);
  return st;
}

std::optional<std::string_view> LineStream::NextAnyEnd() {
  if (done_) return std::nullopt;
  switch (cut_) {
    case LineCut::kStream:
      return NextStreamLine();
    case LineCut::kCrLf:
      return NextCrLfLine();
    case LineCut::kDecoded:
      break;
  }
  // A text stream's ReadLine until AtEndOfStream; an empty text is one empty line.
  if (decoded_->AtEndOfStream()) {
    done_ = true;
    if (any_line_) return std::nullopt;
    return std::string_view();
  }
  any_line_ = true;
  const std::string_view line = decoded_->ReadLine();
  if (decoded_->EndReached()) CheckEndIsWhole(decoded_->fd());
  return line;
}

void LineStream::CheckEndIsWhole(int fd) const {
  if (least_size_ == 0) return;
  // Every byte read has moved the file's position: the end lies there.
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0) throw SystemFailure(errno);
  if (static_cast<std::uint64_t>(end) < least_size_) throw Failure(kChangedWhileJoined);
}

bool LineStream::Fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t n = ReadMoreInto(file_.get(), buffer_, end_);
  if (n == 0) {
    CheckEndIsWhole(file_.get());
    eof_ = true;
    return false;
  }
  end_ += n;
  return true;
}

std::optional<std::string_view> LineStream::NextStreamLine() {
  for (;;) {
    const std::size_t from = begin_ + scanned_;
    const LineBreak found = FindLineBreak(buffer_.data() + from, end_ - from, eof_);
    if (found.terminator > 0) {
      const std::string_view line(buffer_.data() + begin_, scanned_ + found.content);
      begin_ = from + found.content + found.terminator;
      scanned_ = 0;
      any_line_ = true;
      return line;
    }
    if (eof_) {
      // A last line without a terminator, or the one empty line of an empty file.
      done_ = true;
      if (begin_ == end_ && any_line_) return std::nullopt;
      const std::string_view line(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      any_line_ = true;
      return line;
    }
    scanned_ += found.content;
    Fill();
  }
}

std::optional<std::string_view> LineStream::NextCrLfLine() {
  for (;;) {
    const char* const start = buffer_.data() + begin_;
    const char* const end = buffer_.data() + end_;
    const char* cr = start + scanned_;
    while ((cr = static_cast<const char*>(std::memchr(cr, '\r', end - cr))) != nullptr &&
           cr + 1 < end && cr[1] != '\n')
      ++cr;
    std::string_view line;
    if (cr != nullptr && cr + 1 < end) {
      line = {start, static_cast<std::size_t>(cr - start)};
      begin_ += line.size() + 2;
    } else if (eof_) {
      // After the last CR LF comes one more line, empty when the file ends with CR LF.
      line = {start, static_cast<std::size_t>(end - start)};
      begin_ = end_;
      done_ = true;
    } else {
      // A CR as the last byte read is looked at again with the byte after it.
      scanned_ = static_cast<std::size_t>((cr != nullptr ? cr : end) - start);
      Fill();
      continue;
    }
    scanned_ = 0;
    any_line_ = true;
    if (IsValidUtf8(line)) return line;
    // Invalid parts never reach a CR or LF, so replacing them line by line gives what
    // replacing them in the whole text gives.
    replaced_ = ReplaceInvalidUtf8(line);
    return std::string_view(replaced_);
  }
}

}  // namespace weftline
