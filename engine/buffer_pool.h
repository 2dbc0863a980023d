#pragma once

#include <utility>
#include <vector>

#include "engine/file_handle.h"

namespace weftline {

// Readers and writers come and go once a file. Keeping two buffers of each kind aside spares
// each new one the page faults of fresh memory, which cost the vertical join a tenth of its time.
// `Buffer` is a container of bytes with capacity(): each thread keeps its own.
template <class Buffer>
class SpareBuffers {
 public:
  // A buffer of kFileBufferSize bytes' room when one is kept, its contents left over; an empty
  // one otherwise.
  static Buffer Take() {
    std::vector<Buffer>& spares = Kept();
    if (spares.empty()) return {};
    Buffer buffer = std::move(spares.back());
    spares.pop_back();
    return buffer;
  }
  // Keeps `buffer` for a later Take when fewer than two are kept and its room is about
  // kFileBufferSize bytes; a larger one, grown for a long line, goes.
  static void Keep(Buffer&& buffer) {
    std::vector<Buffer>& spares = Kept();
    if (spares.size() < 2 && buffer.capacity() >= kFileBufferSize &&
        buffer.capacity() <= 2 * kFileBufferSize)
      spares.push_back(std::move(buffer));
  }

 private:
  static std::vector<Buffer>& Kept() {
    static thread_local std::vector<Buffer> spares;
    return spares;
  }
};

}  // namespace weftline
