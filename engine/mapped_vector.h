#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace weftline {

// A growable array of trivially copyable values; a large one lives in its own anonymous mapping,
// with huge pages where the system offers them. Whole input files are held in these: page faults on
// a fresh 100 MB heap buffer cost the horizontal join as much as reading the file itself, and huge
// pages cut their number 512-fold. Growth moves the mapping instead of copying.
template <class T>
class MappedVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  MappedVector() = default;
  MappedVector(MappedVector&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        mapped_(std::exchange(other.mapped_, false)) {}
  MappedVector& operator=(MappedVector&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
      mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
  }
  MappedVector(const MappedVector&) = delete;
  MappedVector& operator=(const MappedVector&) = delete;
  ~MappedVector() { Release(); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  // Makes room for at least `count` values, keeping the first size() of them: values written
  // past the size may be lost. Throws std::bad_alloc when it cannot.
  void reserve(std::size_t count) {
    if (count <= capacity_) return;
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kMapFrom) {
      // Small arrays (most files of a long list) stay on the heap: a mapping each would cost
      // system calls and count against the process's limit of mappings.
      void* memory = std::realloc(data_, bytes);
      if (memory == nullptr) throw std::bad_alloc();
      data_ = static_cast<T*>(memory);
      capacity_ = count;
      return;
    }
    const std::size_t rounded = RoundUp(bytes);
    void* memory;
    if (!mapped_) {
      memory = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (memory == MAP_FAILED) throw std::bad_alloc();
      if (size_ > 0) std::memcpy(memory, data_, size_ * sizeof(T));
      std::free(data_);
    } else {
      memory = ::mremap(data_, capacity_ * sizeof(T), rounded, MREMAP_MAYMOVE);
      if (memory == MAP_FAILED) throw std::bad_alloc();
    }
    ::madvise(memory, rounded, MADV_HUGEPAGE);
    data_ = static_cast<T*>(memory);
    capacity_ = rounded / sizeof(T);
    mapped_ = true;
  }
  // Sets the size; new values are unspecified.
  void resize(std::size_t count) {
    reserve(count);
    size_ = count;
  }
  void push_back(const T& value) {
    if (size_ == capacity_) reserve(capacity_ ? capacity_ * 2 : 16);
    data_[size_++] = value;
  }

 private:
  static constexpr std::size_t kPage = 4096;
  // From this size on an array gets its own mapping: one 2 MiB huge page.
  static constexpr std::size_t kMapFrom = 2 * 1024 * 1024;
  static std::size_t RoundUp(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }
  void Release() {
    if (mapped_) {
      ::munmap(data_, capacity_ * sizeof(T));
    } else {
      std::free(data_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
    mapped_ = false;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
};

}  // namespace weftline
