#pragma once

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/decompress.h"

namespace weftline::testing {

// `text` compressed as one member of `format` by the format's own library, as its command
// would write it; kNone gives `text` as it is. `level` is the library's own scale (xz: its
// preset, whose dictionary size decides the decoder's memory). A test that links the engine
// links these libraries too.
inline std::string Compressed(Compression format, std::string_view text, int level = 6) {
  std::string out;
  switch (format) {
    case Compression::kNone:
      return std::string(text);
    case Compression::kGzip: {
      z_stream z{};
      if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
      out.resize(deflateBound(&z, text.size()));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
      z.avail_in = static_cast<uInt>(text.size());
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
      out.resize(z.total_out);
      deflateEnd(&z);
      return out;
    }
    case Compression::kBzip2: {
      auto size = static_cast<unsigned>(text.size() + text.size() / 100 + 600);
      out.resize(size);
      if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(text.data()),
                                   static_cast<unsigned>(text.size()), level < 1 ? 1 : level, 0,
                                   0) != BZ_OK)
        throw std::runtime_error("BZ2_bzBuffToBuffCompress");
      out.resize(size);
      return out;
    }
    case Compression::kXz: {
      out.resize(lzma_stream_buffer_bound(text.size()));
      std::size_t size = 0;
      if (lzma_easy_buffer_encode(static_cast<std::uint32_t>(level), LZMA_CHECK_CRC64, nullptr,
                                  reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                  reinterpret_cast<std::uint8_t*>(out.data()), &size,
                                  out.size()) != LZMA_OK)
        throw std::runtime_error("lzma_easy_buffer_encode");
      out.resize(size);
      return out;
    }
    case Compression::kZstd: {
      // With the content checksum, as the zstd command writes its files.
      out.resize(ZSTD_compressBound(text.size()));
      ZSTD_CCtx* const context = ZSTD_createCCtx();
      ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
      ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
      const std::size_t size =
          ZSTD_compress2(context, out.data(), out.size(), text.data(), text.size());
      ZSTD_freeCCtx(context);
      if (ZSTD_isError(size)) throw std::runtime_error("ZSTD_compress2");
      out.resize(size);
      return out;
    }
  }
  return out;
}

}  // namespace weftline::testing
