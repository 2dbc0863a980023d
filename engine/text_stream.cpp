#include "engine/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/failure.h"
#include "engine/line_break.h"

namespace weftline {
namespace {

// Streams come and go once a file. Keeping two buffers aside spares each new stream the page
// faults of fresh memory, which cost the vertical join a tenth of its time.
std::vector<std::string>& SpareBuffers() {
  static thread_local std::vector<std::string> spares;
  return spares;
}

std::string TakeBuffer() {
  std::vector<std::string>& spares = SpareBuffers();
  if (spares.empty()) return {};
  std::string buffer = std::move(spares.back());
  spares.pop_back();
  return buffer;
}

void KeepBuffer(std::string&& buffer, std::size_t size) {
  std::vector<std::string>& spares = SpareBuffers();
  if (spares.size() < 2 && buffer.capacity() >= size && buffer.capacity() <= 2 * size)
    spares.push_back(std::move(buffer));
}

struct Mark {
  std::size_t size;
  bool utf32;
  bool big_endian;
};

// The UTF-32 or UTF-16 mark that `start` (a file's first bytes) begins with. The UTF-32
// little-endian mark begins with the UTF-16 one, so it is tested first.
std::optional<Mark> UnicodeMark(std::string_view start) {
  using namespace std::string_view_literals;
  auto starts = [&](std::string_view mark) { return start.substr(0, mark.size()) == mark; };
  if (starts("\xFF\xFE\x00\x00"sv)) return Mark{4, true, false};
  if (starts("\x00\x00\xFE\xFF"sv)) return Mark{4, true, true};
  if (starts("\xFF\xFE"sv)) return Mark{2, false, false};
  if (starts("\xFE\xFF"sv)) return Mark{2, false, true};
  return std::nullopt;
}

// How many of the `size` bytes at `bytes` form whole UTF-32 or UTF-16 units; the rest waits for
// the next read. A UTF-16 high surrogate waits for its partner too.
std::size_t WholeUnits(const char* bytes, std::size_t size, bool utf32, bool big_endian) {
  if (utf32) return size & ~std::size_t{3};
  std::size_t whole = size & ~std::size_t{1};
  if (whole >= 2) {
    const auto high = static_cast<unsigned char>(bytes[whole - (big_endian ? 2 : 1)]);
    if (high >= 0xD8 && high <= 0xDB) whole -= 2;
  }
  return whole;
}

KernelCopy kernel_copy = ::copy_file_range;

// Where passing over CR LF lines block by block stopped.
struct BlockPass {
  long lines = 0;             // lines passed
  std::size_t line_end = 0;   // just after the last LF passed, when lines > 0
  std::size_t resume_at = 0;  // where the line-by-line search goes on
};

#if defined(__SSE2__)
// Where the CRs and the LFs are among the 64 bytes at `block`: bit i for byte i.
struct CrLfMasks {
  std::uint64_t cr;
  std::uint64_t lf;
};

inline CrLfMasks MasksOf64(const char* block) {
  const __m128i cr_bytes = _mm_set1_epi8('\r');
  const __m128i lf_bytes = _mm_set1_epi8('\n');
  CrLfMasks masks{0, 0};
  for (int k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    const auto shift = static_cast<unsigned>(16 * k);
    masks.cr |= std::uint64_t{static_cast<std::uint16_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr_bytes)))}
                << shift;
    masks.lf |= std::uint64_t{static_cast<std::uint16_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf_bytes)))}
                << shift;
  }
  return masks;
}

// The same with 32-byte compares, on processors that have them.
[[gnu::target("avx2")]] inline CrLfMasks MasksOf64Avx2(const char* block) {
  const __m256i cr_bytes = _mm256_set1_epi8('\r');
  const __m256i lf_bytes = _mm256_set1_epi8('\n');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
  const auto cr_low =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr_bytes)));
  const auto cr_high =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr_bytes)));
  const auto lf_low =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf_bytes)));
  const auto lf_high =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf_bytes)));
  return {cr_low | std::uint64_t{cr_high} << 32, lf_low | std::uint64_t{lf_high} << 32};
}

// The number of bits set in `bits`, without the library call that a processor without its own
// instruction for it takes.
inline int BitCount(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

[[gnu::target("popcnt")]] inline int BitCountPopcnt(std::uint64_t bits) {
  return __builtin_popcountll(bits);
}

// Passes the 64-byte blocks from `at` (where no line end is pending) to `end` in which every
// CR is followed by LF and every LF follows a CR, counting their lines, until a block would
// reach `wanted` lines or breaks the rule. Most of a file of CR LF lines is passed so, without
// a search a line; what is left goes line by line.
template <CrLfMasks (*Masks)(const char*), int (*Count)(std::uint64_t)>
[[gnu::always_inline]] inline BlockPass PassCrLfBlocksWith(const char* text, std::size_t at,
                                                           std::size_t end, long wanted) {
  BlockPass pass;
  std::uint64_t carry = 0;  // 1 when the block before ended in CR
  std::size_t i = at;
  while (end - i >= 64) {
    const CrLfMasks masks = Masks(text + i);
    if (masks.lf != ((masks.cr << 1) | carry)) break;
    if (masks.lf != 0) {
      const int lines = Count(masks.lf);
      if (pass.lines + lines >= wanted) break;
      pass.lines += lines;
      pass.line_end = i + static_cast<std::size_t>(64 - __builtin_clzll(masks.lf));
    }
    carry = masks.cr >> 63;
    i += 64;
  }
  // A CR that ended the last block passed is searched again with what follows it.
  pass.resume_at = i - carry;
  return pass;
}

BlockPass PassCrLfBlocksSse2(const char* text, std::size_t at, std::size_t end, long wanted) {
  return PassCrLfBlocksWith<MasksOf64, BitCount>(text, at, end, wanted);
}

[[gnu::target("avx2,popcnt"), gnu::flatten]] BlockPass PassCrLfBlocksAvx2(const char* text,
                                                                          std::size_t at,
                                                                          std::size_t end,
                                                                          long wanted) {
  return PassCrLfBlocksWith<MasksOf64Avx2, BitCountPopcnt>(text, at, end, wanted);
}

BlockPass PassCrLfBlocks(const char* text, std::size_t at, std::size_t end, long wanted) {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return avx2 ? PassCrLfBlocksAvx2(text, at, end, wanted)
              : PassCrLfBlocksSse2(text, at, end, wanted);
}
#else
BlockPass PassCrLfBlocks(const char*, std::size_t at, std::size_t, long) {
  BlockPass pass;
  pass.resume_at = at;
  return pass;
}
#endif

// True when `fd` lies on a network file system whose server copies a range of a file for the
// kernel's copy (NFS 4.2, SMB 3).
bool IsOnServerCopyingFileSystem(int fd) {
  constexpr long kNfs = 0x6969, kSmb2 = 0xFE534D42, kCifs = 0xFF534D42;
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  const long type = static_cast<long>(fs.f_type);
  return type == kNfs || type == kSmb2 || type == kCifs;
}

}  // namespace

KernelCopy ReplaceKernelCopy(KernelCopy copy) {
  const KernelCopy replaced = kernel_copy;
  kernel_copy = copy;
  return replaced;
}

TextStream TextStream::OpenTextFile(const std::string& path, IoMode mode, bool create,
                                    bool unicode) {
  if (mode == IoMode::kForReading) return OpenForReading(path, unicode, unicode);
  TextStream stream;
  stream.unicode_ = unicode;
  stream.plain_ = !unicode;
  // Never through a link at the name: the file written is the one that the name names.
  int flags = O_WRONLY | O_NOCTTY | O_NOFOLLOW | (create ? O_CREAT : 0);
  flags |= mode == IoMode::kForWriting ? O_TRUNC : O_APPEND;
  try {
    stream.file_ = OpenFile(path, flags);
  } catch (const Failure&) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) throw Failure(kOutputIsLink);
    throw;
  }
  stream.writing_ = true;
  stream.buffer_ = TakeBuffer();
  stream.buffer_.clear();
  stream.buffer_.reserve(kBufferSize + 1024);
  if (unicode) {
    struct stat st {};
    const bool empty = ::fstat(stream.file_.get(), &st) == 0 && st.st_size == 0;
    if (empty) stream.buffer_.append("\xFF\xFE");
  }
  return stream;
}

TextStream TextStream::OpenTextFileByMark(const std::string& path) {
  return OpenForReading(path, false, true);
}

TextStream TextStream::WriteTo(FileHandle file, LineEnd line_end, bool unicode) {
  TextStream stream;
  stream.file_ = std::move(file);
  stream.server_copies_ = IsOnServerCopyingFileSystem(stream.file_.get());
  stream.writing_ = true;
  stream.unicode_ = unicode;
  stream.plain_ = !unicode;
  stream.lf_only_ = line_end == LineEnd::kLf;
  stream.buffer_ = TakeBuffer();
  stream.buffer_.clear();
  stream.buffer_.reserve(kBufferSize + 1024);
  if (unicode) stream.buffer_.append("\xFF\xFE");
  return stream;
}

TextStream TextStream::Capture(std::size_t max_lines) {
  TextStream stream;
  stream.writing_ = true;
  stream.plain_ = false;
  stream.capturing_ = true;
  stream.capture_room_ = max_lines;
  return stream;
}

TextStream TextStream::OpenForReading(const std::string& path, bool unicode, bool by_mark) {
  TextStream stream;
  stream.unicode_ = unicode;
  struct stat st {};
  stream.file_ = OpenInput(path, st);
  stream.id_ = FileIdentity::Of(st);
  stream.stream_ = IsStream(st);
  // A file that one read takes whole gains nothing from read-ahead advice but a system call.
  if (st.st_size > static_cast<off_t>(kBufferSize))
    ::posix_fadvise(stream.file_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  stream.buffer_ = TakeBuffer();
  stream.buffer_.resize(kBufferSize);
  stream.mark_unread_ = by_mark;
  return stream;
}

TextStream::~TextStream() {
  if (writing_ && file_.valid() && !buffer_.empty()) {
    try {
      Flush();
    } catch (...) {
      // A destructor cannot report; writers call Close() to see this failure.
    }
  }
  KeepBuffer(std::move(buffer_), kBufferSize);
}

bool TextStream::Fill() {
  if (eof_) return false;
  // The bytes handed out make room when little is left after the others. Kept otherwise, the
  // lines passed over in a small file are still at hand when the read that finds its end
  // returns.
  if (begin_ > 0 && (decoding_ != Decoding::kNone || buffer_.size() - end_ < kBufferSize / 2)) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    buffer_offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  if (decoding_ != Decoding::kNone) return FillDecoded();
  const std::size_t n = ReadMoreInto(file_.get(), buffer_, end_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += n;
  if (mark_unread_) {
    mark_unread_ = false;
    if (StartDecodingByMark()) return FillDecoded();
  }
  buffer_has_cr_ = std::memchr(buffer_.data() + begin_, '\r', end_ - begin_) != nullptr;
  return true;
}

bool TextStream::StartDecodingByMark() {
  // A mark takes 4 bytes at most; the first read stops short of them only near the end.
  while (end_ < 4) {
    const std::size_t n = ReadSome(file_.get(), buffer_.data() + end_, buffer_.size() - end_);
    if (n == 0) break;
    end_ += n;
  }
  const std::optional<Mark> mark = UnicodeMark({buffer_.data(), end_});
  if (!mark && !unicode_) return false;
  const Mark by = mark.value_or(Mark{0, false, false});
  decoding_ = by.utf32 ? (by.big_endian ? Decoding::kUtf32Be : Decoding::kUtf32Le)
                       : (by.big_endian ? Decoding::kUtf16Be : Decoding::kUtf16Le);
  // What was read goes to the undecoded bytes, without the mark.
  raw_.assign(buffer_.data() + by.size, end_ - by.size);
  raw_kept_ = raw_.size();
  raw_.resize(std::max(raw_kept_ + 4, kBufferSize));
  end_ = 0;
  return true;
}

bool TextStream::FillDecoded() {
  const bool utf32 = decoding_ == Decoding::kUtf32Le || decoding_ == Decoding::kUtf32Be;
  const bool big_endian = decoding_ == Decoding::kUtf16Be || decoding_ == Decoding::kUtf32Be;
  for (;;) {
    const std::size_t n = ReadSome(file_.get(), raw_.data() + raw_kept_, raw_.size() - raw_kept_);
    const std::size_t have = raw_kept_ + n;
    // At the end, a cut unit is decoded as it is, so that no byte is lost.
    const std::size_t whole = n == 0 ? have : WholeUnits(raw_.data(), have, utf32, big_endian);
    if (whole == 0) {
      raw_kept_ = have;
      if (n == 0) {
        eof_ = true;
        return false;
      }
      continue;
    }
    const std::string_view units(raw_.data(), whole);
    buffer_.resize(end_);
    buffer_ += utf32 ? Utf32ToUtf8(units, big_endian) : Utf16ToUtf8(units, big_endian);
    end_ = buffer_.size();
    std::memmove(raw_.data(), raw_.data() + whole, have - whole);
    raw_kept_ = have - whole;
    buffer_has_cr_ = std::memchr(buffer_.data(), '\r', end_) != nullptr;
    return true;
  }
}

std::string_view TextStream::ReadLineAnyEnd() {
  for (;;) {
    const std::size_t from = begin_ + scanned_;
    const LineBreak found = FindLineBreak(buffer_.data() + from, end_ - from, eof_, buffer_has_cr_);
    if (found.terminator > 0) {
      const std::string_view line(buffer_.data() + begin_, scanned_ + found.content);
      begin_ = from + found.content + found.terminator;
      scanned_ = 0;
      return line;
    }
    if (eof_) {
      const std::string_view line(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      scanned_ = 0;
      return line;
    }
    // The line goes on past the bytes read so far: read more, without scanning twice.
    scanned_ += found.content;
    Fill();
  }
}

long TextStream::CopyLfLines(long max_lines, TextStream& out) {
  if (buffer_has_cr_ || scanned_ != 0 || !out.plain_) return 0;
  const std::string_view end = out.LineEndText();
  long copied = 0;
  while (copied < max_lines) {
    const char* const from = buffer_.data() + begin_;
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
    if (lf == nullptr) break;
    const auto size = static_cast<std::size_t>(lf - from);
    if (out.buffer_.size() + size + end.size() > kBufferSize) break;
    out.buffer_.append(from, size);
    out.buffer_.append(end);
    begin_ += size + 1;
    ++copied;
  }
  return copied;
}

long TextStream::PassCrLfLines(long max_lines, const std::function<void()>& before_read) {
  if (begin_ >= end_ && !Fill()) return 0;
  if (decoding_ != Decoding::kNone) return 0;
  // Bytes passed over since the stream last read a line start a new run.
  if (buffer_offset_ + begin_ != passed_to_) passed_from_ = passed_to_ = buffer_offset_ + begin_;
  long passed = 0;
  // [begin_, at) is the start of the line being passed, without a terminator.
  std::size_t at = begin_;
  while (passed < max_lines) {
    const char* const text = buffer_.data();
    const BlockPass blocks = PassCrLfBlocks(text, at, end_, max_lines - passed);
    if (blocks.lines > 0) {
      passed += blocks.lines;
      begin_ = blocks.line_end;
    }
    at = blocks.resume_at;
    const char* const found = FindCrOrLf(text + at, end_ - at);
    if (found && *found == '\n') break;  // LF alone
    if (found && found + 1 < text + end_) {
      if (found[1] != '\n') break;  // CR alone
      begin_ = at = static_cast<std::size_t>(found - text) + 2;
      ++passed;
      continue;
    }
    // The line goes on past what was read, or ends in a CR that what follows decides. Its
    // start is passed over, all but the last byte, so that a long line never grows the
    // buffer and its end is read with what follows.
    if (end_ - begin_ > 1) begin_ = end_ - 1;
    passed_to_ = buffer_offset_ + begin_;
    if (passed_to_ > passed_from_) before_read();
    if (!Fill()) break;  // the last line has no terminator, or ends in CR alone
    at = begin_;
  }
  passed_to_ = buffer_offset_ + begin_;
  return passed;
}

TextStream::PassedBytes TextStream::TakePassed() {
  PassedBytes passed;
  passed.offset = passed_from_;
  passed.size = static_cast<std::size_t>(passed_to_ - passed_from_);
  if (passed_from_ >= buffer_offset_)
    passed.at_hand = buffer_.data() + (passed_from_ - buffer_offset_);
  passed_from_ = passed_to_;
  return passed;
}

bool TextStream::PrefersKernelCopy() const {
  return server_copies_ || kernel_copy != static_cast<KernelCopy>(::copy_file_range);
}

std::size_t TextStream::CopyFromFile(int from_fd, std::uint64_t offset, std::size_t size) {
  Flush();
  auto from = static_cast<off64_t>(offset);
  std::size_t copied = 0;
  while (copied < size) {
    const ssize_t n = kernel_copy(from_fd, &from, file_.get(), nullptr, size - copied, 0);
    if (n > 0) {
      copied += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // The input ended early, or the kernel cannot copy here: EXDEV, EINVAL, ENOSYS,
      // EOPNOTSUPP, or a failure of the output that the caller's own writes will meet again.
      break;
    }
  }
  return copied;
}

void TextStream::Append(std::string_view bytes) {
  if (!unicode_) return WriteEncoded(bytes);
  AppendUtf16Le(buffer_, bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void TextStream::WriteEncoded(std::string_view bytes) {
  if (bytes.size() >= kBufferSize / 4) {
    // Big pieces, such as lines copied a read at a time, go to the file as they are.
    Flush();
    WriteAll(file_.get(), bytes.data(), bytes.size());
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void TextStream::WriteLineAnyWay(std::string_view text) {
  if (capturing_) {
    if (captured_.size() < capture_room_) {
      captured_.emplace_back(text);
    } else {
      full_ = true;
    }
    return;
  }
  Append(text);
  Append(LineEndText());
}

void TextStream::WriteBlankLines(int count) {
  for (int i = 0; i < count; ++i) WriteLine({});
}

void TextStream::Write(std::string_view text) { Append(text); }

void TextStream::Flush() {
  if (!writing_ || buffer_.empty()) return;
  // The buffer is emptied even when the write fails, so the destructor does not write it again.
  struct ClearOnExit {
    std::string& buffer;
    ~ClearOnExit() { buffer.clear(); }
  } clear{buffer_};
  WriteAll(file_.get(), buffer_.data(), buffer_.size());
}

void TextStream::Close() {
  if (!file_.valid()) return;
  if (writing_) {
    try {
      Flush();
    } catch (...) {
      file_.reset();
      throw;
    }
  }
  const int error = file_.reset();
  if (writing_ && error != 0) throw SystemFailure(error);
}

}  // namespace weftline
