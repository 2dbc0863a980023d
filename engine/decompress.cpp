#include "engine/decompress.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#define ZSTD_STATIC_LINKING_ONLY  // the frame header and the size of the next unit
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "common/failure.h"

namespace weftline {

namespace {

// A failure of a damaged input, the library's reason after the format's name.
Failure Damaged(std::string_view format, std::string_view reason) {
  return Failure("damaged " + std::string(format) + " input: " + std::string(reason));
}

// A failure of an input that ends inside a member.
Failure Truncated(std::string_view format) {
  return Failure("truncated " + std::string(format) + " input");
}

Failure NeedsMemory(std::size_t needed) { return Failure(NeedsMemoryReason(needed)); }

// The libraries count in unsigned int; a larger request is served in pieces.
unsigned int LibrarySize(std::size_t size) {
  return static_cast<unsigned int>(std::min<std::size_t>(size, UINT_MAX));
}

}  // namespace

std::string NeedsMemoryReason(std::size_t needed) {
  constexpr std::size_t kMiB = 1024 * 1024;
  return "needs " + std::to_string((needed + kMiB - 1) / kMiB) +
         " MiB of memory to decompress; decompress it first";
}

// The compressed bytes waiting, and one format's decoder over them.
class Decompressor::Codec {
 public:
  Codec(CompressedBytes read, std::string_view first, std::size_t memory_limit)
      : memory_limit_(memory_limit),
        read_(std::move(read)),
        buffer_(std::max(kInputBufferSize, first.size()), '\0') {
    if (!first.empty()) std::memcpy(buffer_.data(), first.data(), first.size());
    next_ = buffer_.data();
    avail_ = first.size();
  }
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;
  virtual ~Codec() = default;

  virtual std::size_t Read(char* data, std::size_t size) = 0;
  // Throws the failure that a read put off (Deferred).
  void ThrowDeferred() const {
    if (deferred_) throw Failure(*deferred_);
  }
  // The decoder's own memory, without the input buffer.
  virtual std::size_t DecoderMemory() const = 0;

  std::size_t MemoryUse() const { return buffer_.capacity() + DecoderMemory(); }

 protected:
  // Reads more compressed bytes once those waiting are used up; false at the input's end.
  bool Refill() {
    if (avail_ > 0) return true;
    if (ended_) return false;
    avail_ = read_(buffer_.data(), buffer_.size());
    next_ = buffer_.data();
    ended_ = avail_ == 0;
    return !ended_;
  }
  // Ends a read that failed after it had given `given` bytes: those are given now and the
  // failure is thrown by the next read, so that no text decoded before the damage is lost.
  std::size_t Deferred(std::size_t given, const Failure& failure) {
    if (given == 0) throw failure;
    deferred_ = failure.reason();
    return given;
  }
  // Marks `used` of the waiting bytes as taken by the decoder.
  void Used(std::size_t used) {
    next_ += used;
    avail_ -= used;
  }
  // Passes over zero bytes that pad the input after a member, as tape archives leave them;
  // false when only such bytes were left.
  bool SkipPadding() {
    while (Refill()) {
      const char* const end = next_ + avail_;
      const char* const at = std::find_if(next_, end, [](char c) { return c != '\0'; });
      Used(static_cast<std::size_t>(at - next_));
      if (at != end) return true;
    }
    return false;
  }
  // Has at least `size` bytes waiting, unless the input ends before; false then.
  bool Have(std::size_t size) {
    while (avail_ < size && !ended_) {
      std::memmove(buffer_.data(), next_, avail_);
      next_ = buffer_.data();
      const std::size_t n = read_(buffer_.data() + avail_, buffer_.size() - avail_);
      ended_ = n == 0;
      avail_ += n;
    }
    return avail_ >= size;
  }
  // After a member's end: true when another member of `format` follows (past any padding),
  // false at the input's end. Throws when the bytes there start no member: kDataAfterEnd, or
  // a truncated input when they are the start of a member's magic.
  bool NextMemberFollows(Compression format) {
    if (!SkipPadding()) return false;
    Have(kCompressionMagicSize);
    const std::string_view start(next_, std::min(avail_, kCompressionMagicSize));
    if (CompressionOf(start) == format) return true;
    // The start of a member's magic, and nothing after it: a member cut short.
    const std::string_view magic = MagicOf(format);
    if (start.size() < magic.size() && magic.starts_with(start))
      throw Truncated(CompressionName(format));
    throw Failure(kDataAfterEnd);
  }

  const std::size_t memory_limit_;
  const char* next_ = nullptr;
  std::size_t avail_ = 0;

 private:
  CompressedBytes read_;
  std::string buffer_;
  bool ended_ = false;
  std::optional<std::string> deferred_;
};

namespace {

// gzip through zlib: a member's end starts the next member, if more bytes follow.
class GzipCodec final : public Decompressor::Codec {
 public:
  GzipCodec(CompressedBytes read, std::string_view first, std::size_t limit)
      : Codec(std::move(read), first, limit) {
    // 15 + 16: a window of 32 KiB, the gzip header and trailer only.
    if (inflateInit2(&z_, 15 + 16) != Z_OK) throw Failure("cannot start the gzip decoder");
  }
  ~GzipCodec() override { inflateEnd(&z_); }

  std::size_t Read(char* data, std::size_t size) override {
    z_.next_out = reinterpret_cast<Bytef*>(data);
    z_.avail_out = LibrarySize(size);
    const unsigned int room = z_.avail_out;
    for (;;) {
      if (between_members_) {
        if (!NextMemberFollows(Compression::kGzip)) return 0;
        inflateReset(&z_);
        between_members_ = false;
      }
      z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next_));
      z_.avail_in = LibrarySize(avail_);
      const unsigned int offered = z_.avail_in;
      const int rc = inflate(&z_, Z_NO_FLUSH);
      Used(offered - z_.avail_in);
      const std::size_t given = room - z_.avail_out;
      if (rc == Z_STREAM_END) {
        between_members_ = true;
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        return Deferred(given, Damaged("gzip", z_.msg != nullptr ? z_.msg : zError(rc)));
      }
      if (given > 0) return given;
      if (!between_members_ && avail_ == 0 && !Refill()) throw Truncated("gzip");
    }
  }

  // zlib's figure: the 32 KiB window and about 7 KiB of state.
  std::size_t DecoderMemory() const override { return (1u << 15) + 7 * 1024; }

 private:
  z_stream z_{};
  bool between_members_ = false;
};

// bzip2 through libbz2: each stream (of a file that bzip2 wrote in parts) is decoded anew.
class Bzip2Codec final : public Decompressor::Codec {
 public:
  Bzip2Codec(CompressedBytes read, std::string_view first, std::size_t limit)
      : Codec(std::move(read), first, limit) {
    Start();
  }
  ~Bzip2Codec() override { BZ2_bzDecompressEnd(&bz_); }

  std::size_t Read(char* data, std::size_t size) override {
    const unsigned int room = LibrarySize(size);
    for (;;) {
      if (between_members_) {
        if (!NextMemberFollows(Compression::kBzip2)) return 0;
        BZ2_bzDecompressEnd(&bz_);
        Start();
        between_members_ = false;
      }
      // Nothing was given yet: the whole room is still free.
      bz_.next_out = data;
      bz_.avail_out = room;
      // The block size that the stream's header names decides the decoder's memory.
      if (avail_ >= 4 && next_[0] == 'B' && next_[1] == 'Z' && next_[3] >= '1' && next_[3] <= '9' &&
          bz_.total_in_lo32 == 0 && bz_.total_in_hi32 == 0)
        block_size_ = next_[3] - '0';
      bz_.next_in = const_cast<char*>(next_);
      bz_.avail_in = LibrarySize(avail_);
      const unsigned int offered = bz_.avail_in;
      const int rc = BZ2_bzDecompress(&bz_);
      Used(offered - bz_.avail_in);
      const std::size_t given = room - bz_.avail_out;
      if (rc == BZ_STREAM_END) {
        between_members_ = true;
      } else if (rc != BZ_OK) {
        return Deferred(given, Damaged("bzip2", Reason(rc)));
      }
      if (given > 0) return given;
      if (!between_members_ && avail_ == 0 && !Refill()) throw Truncated("bzip2");
    }
  }

  // libbz2's figure for its fast decoder: 100 kB and four bytes for each byte of a block.
  std::size_t DecoderMemory() const override {
    return 100 * 1000 + 4 * static_cast<std::size_t>(block_size_) * 100 * 1000;
  }

 private:
  void Start() {
    bz_ = bz_stream{};
    if (BZ2_bzDecompressInit(&bz_, 0, 0) != BZ_OK) throw Failure("cannot start the bzip2 decoder");
  }
  // libbz2 gives codes only; these are its manual's meanings of them.
  static const char* Reason(int rc) {
    switch (rc) {
      case BZ_DATA_ERROR_MAGIC:
        return "not bzip2 data";
      case BZ_DATA_ERROR:
        return "data integrity error";
      case BZ_MEM_ERROR:
        return "out of memory";
      default:
        return "decoder error";
    }
  }

  bz_stream bz_{};
  bool between_members_ = false;
  int block_size_ = 9;  // until a header says: the largest
};

// xz through liblzma, a stream at a time, so that what follows the last one is told apart.
class XzCodec final : public Decompressor::Codec {
 public:
  XzCodec(CompressedBytes read, std::string_view first, std::size_t limit)
      : Codec(std::move(read), first, limit) {
    Start();
  }
  ~XzCodec() override { lzma_end(&lz_); }

  std::size_t Read(char* data, std::size_t size) override {
    lz_.next_out = reinterpret_cast<std::uint8_t*>(data);
    lz_.avail_out = size;
    for (;;) {
      if (between_streams_) {
        if (!NextMemberFollows(Compression::kXz)) return 0;
        lzma_end(&lz_);
        lz_ = LZMA_STREAM_INIT;
        Start();
        lz_.next_out = reinterpret_cast<std::uint8_t*>(data);
        lz_.avail_out = size;
        between_streams_ = false;
      }
      const bool more = Refill();
      lz_.next_in = reinterpret_cast<const std::uint8_t*>(next_);
      lz_.avail_in = avail_;
      const lzma_ret rc = lzma_code(&lz_, more ? LZMA_RUN : LZMA_FINISH);
      Used(avail_ - lz_.avail_in);
      const std::size_t given = size - lz_.avail_out;
      if (rc == LZMA_STREAM_END) {
        between_streams_ = true;
        if (given > 0) return given;
        continue;
      }
      if (rc == LZMA_MEMLIMIT_ERROR) return Deferred(given, NeedsMemory(lzma_memusage(&lz_)));
      if (rc == LZMA_BUF_ERROR && !more) return Deferred(given, Truncated("xz"));
      if (rc != LZMA_OK && rc != LZMA_BUF_ERROR) return Deferred(given, Damaged("xz", Reason(rc)));
      if (given > 0) return given;
    }
  }

  std::size_t DecoderMemory() const override { return lzma_memusage(&lz_); }

 private:
  // liblzma gives codes only; these are its header's meanings of them.
  static const char* Reason(lzma_ret rc) {
    switch (rc) {
      case LZMA_FORMAT_ERROR:
        return "file format not recognized";
      case LZMA_OPTIONS_ERROR:
        return "unsupported options";
      case LZMA_DATA_ERROR:
        return "compressed data is corrupt";
      case LZMA_MEM_ERROR:
        return "cannot allocate memory";
      case LZMA_MEMLIMIT_ERROR:
        return "memory usage limit reached";
      default:
        return "decoder error";
    }
  }

  void Start() {
    const std::uint64_t limit = memory_limit_ == kNoMemoryLimit ? UINT64_MAX : memory_limit_;
    if (lzma_stream_decoder(&lz_, limit, 0) != LZMA_OK)
      throw Failure("cannot start the xz decoder");
  }

  lzma_stream lz_ = LZMA_STREAM_INIT;
  bool between_streams_ = false;
};

// zstd through libzstd, a frame at a time, so that what follows the last one is told apart.
// The library gives nothing of a call that fails, so each call either hands out what it holds
// decoded or decodes one unit (a header or a block): damage then costs its own block only.
class ZstdCodec final : public Decompressor::Codec {
 public:
  ZstdCodec(CompressedBytes read, std::string_view first, std::size_t limit)
      : Codec(std::move(read), first, limit), ds_(ZSTD_createDStream()) {
    if (ds_ == nullptr) throw Failure("cannot start the zstd decoder");
  }
  ~ZstdCodec() override { ZSTD_freeDStream(ds_); }

  std::size_t Read(char* data, std::size_t size) override {
    ZSTD_outBuffer out{data, size, 0};
    for (;;) {
      if (!in_frame_) {
        if (started_ && !NextMemberFollows(Compression::kZstd)) return 0;
        started_ = true;
        CheckWindow();
      }
      // What a block decoded before still holds goes out first, by a call that takes nothing.
      ZSTD_inBuffer none{nullptr, 0, 0};
      std::size_t rc = ZSTD_decompressStream(ds_, &out, &none);
      bool took = false;
      if (!ZSTD_isError(rc) && out.pos == 0) {
        ZSTD_inBuffer in{next_, std::min(avail_, unit_), 0};
        rc = ZSTD_decompressStream(ds_, &out, &in);
        Used(in.pos);
        took = in.pos > 0;
      }
      if (ZSTD_isError(rc)) {
        if (ZSTD_getErrorCode(rc) == ZSTD_error_frameParameter_windowTooLarge)
          return Deferred(out.pos, NeedsMemory(window_memory_));
        return Deferred(out.pos, Damaged("zstd", ZSTD_getErrorName(rc)));
      }
      // 0: a frame has ended and everything it held has been given. A call that took and gave
      // nothing tells nothing.
      if (took || out.pos > 0) {
        in_frame_ = rc != 0;
        // The hint counts the header of the block after the next unit too: left out, so that
        // a damaged header never fails the call that decoded the block before it.
        const bool block_next = ZSTD_nextInputType(ds_) == ZSTDnit_block;
        unit_ =
            in_frame_ ? std::max<std::size_t>(rc - (block_next && rc > 3 ? 3 : 0), 1) : kFrameStart;
      }
      if (out.pos > 0) return out.pos;
      if (avail_ == 0 && !Refill()) {
        if (in_frame_) throw Truncated("zstd");
        return 0;
      }
    }
  }

  std::size_t DecoderMemory() const override { return ZSTD_sizeof_DStream(ds_); }

 private:
  // The first bytes of a frame, which hold its header, are read apart from the rest: a frame
  // read whole in one call fails whole.
  static constexpr std::size_t kFrameStart = ZSTD_FRAMEHEADERSIZE_MAX;

  // Reads the header of the frame that starts here: a window the decoder cannot hold within
  // its bound fails now, before the library takes the memory.
  void CheckWindow() {
    Have(ZSTD_FRAMEHEADERSIZE_MAX);
    ZSTD_frameHeader header{};
    if (ZSTD_getFrameHeader(&header, next_, avail_) != 0 || header.frameType != ZSTD_frame) return;
    window_memory_ = ZSTD_estimateDStreamSize(
        static_cast<std::size_t>(std::min<unsigned long long>(header.windowSize, SIZE_MAX / 2)));
    // The library's own bound: the window of its default, 128 MiB.
    if (header.windowSize > (1ULL << ZSTD_WINDOWLOG_LIMIT_DEFAULT) ||
        window_memory_ > memory_limit_)
      throw NeedsMemory(window_memory_);
  }

  ZSTD_DStream* ds_;
  bool started_ = false;
  bool in_frame_ = false;
  std::size_t unit_ = kFrameStart;
  std::size_t window_memory_ = 0;
};

}  // namespace

Decompressor::Decompressor(Compression format, CompressedBytes read, std::string_view first,
                           std::size_t memory_limit)
    : format_(format) {
  switch (format) {
    case Compression::kGzip:
      codec_ = std::make_unique<GzipCodec>(std::move(read), first, memory_limit);
      break;
    case Compression::kBzip2:
      codec_ = std::make_unique<Bzip2Codec>(std::move(read), first, memory_limit);
      break;
    case Compression::kXz:
      codec_ = std::make_unique<XzCodec>(std::move(read), first, memory_limit);
      break;
    case Compression::kZstd:
      codec_ = std::make_unique<ZstdCodec>(std::move(read), first, memory_limit);
      break;
    case Compression::kNone:
      throw Failure("not a compressed format");
  }
}

Decompressor::Decompressor(Decompressor&&) noexcept = default;
Decompressor& Decompressor::operator=(Decompressor&&) noexcept = default;
Decompressor::~Decompressor() = default;

std::size_t Decompressor::Read(char* data, std::size_t size) {
  codec_->ThrowDeferred();
  if (size == 0) return 0;
  return codec_->Read(data, size);
}

std::size_t Decompressor::MemoryUse() const { return codec_->MemoryUse(); }

}  // namespace weftline
