#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace weftline {

// A growable array of trivially copyable values in its own anonymous mapping, with huge pages
// where the system offers them. Whole input files are held in these: page faults on a fresh
// 100 MB heap buffer cost the horizontal join as much as reading the file itself, and huge
// pages cut their number 512-fold. Growth moves the mapping instead of copying.
template <class T>
class MappedVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  MappedVector() = default;
  MappedVector(MappedVector&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  MappedVector& operator=(MappedVector&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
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

  // Makes room for at least `count` values; throws std::bad_alloc when it cannot.
  void reserve(std::size_t count) {
    if (count <= capacity_) return;
    const std::size_t bytes = RoundUp(count * sizeof(T));
    void* memory;
    if (data_ == nullptr) {
      memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
      memory = ::mremap(data_, capacity_ * sizeof(T), bytes, MREMAP_MAYMOVE);
    }
    if (memory == MAP_FAILED) throw std::bad_alloc();
    ::madvise(memory, bytes, MADV_HUGEPAGE);
    data_ = static_cast<T*>(memory);
    capacity_ = bytes / sizeof(T);
  }
  // Sets the size; new values are zero.
  void resize(std::size_t count) {
    reserve(count);
    size_ = count;
  }
  void push_back(const T& value) {
    if (size_ == capacity_) reserve(capacity_ ? capacity_ * 2 : 4096);
    data_[size_++] = value;
  }

 private:
  static constexpr std::size_t kPage = 4096;
  static std::size_t RoundUp(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }
  void Release() {
    if (data_) ::munmap(data_, capacity_ * sizeof(T));
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace weftline
