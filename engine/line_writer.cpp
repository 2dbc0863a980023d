#include "engine/line_writer.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/codepage.h"
#include "common/failure.h"

namespace weftline {
namespace {

KernelCopy kernel_copy = ::copy_file_range;

// Writers come and go once a file. Keeping two buffers aside spares each new one the page faults
// of fresh memory, which cost the vertical join a tenth of its time.
std::vector<std::string>& SpareBuffers() {
  static thread_local std::vector<std::string> spares;
  return spares;
}

// A buffer of kFileBufferSize bytes' room when one is kept, its contents left over.
std::string TakeSpareBuffer() {
  std::vector<std::string>& spares = SpareBuffers();
  if (spares.empty()) return {};
  std::string buffer = std::move(spares.back());
  spares.pop_back();
  return buffer;
}

void KeepSpareBuffer(std::string&& buffer) {
  std::vector<std::string>& spares = SpareBuffers();
  if (spares.size() < 2 && buffer.capacity() >= kFileBufferSize &&
      buffer.capacity() <= 2 * kFileBufferSize)
    spares.push_back(std::move(buffer));
}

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

LineWriter::LineWriter(FileHandle file, LineEnd line_end, bool unicode)
    : file_(std::move(file)),
      server_copies_(IsOnServerCopyingFileSystem(file_.get())),
      plain_(!unicode),
      line_end_(line_end),
      end_text_(LineEndBytes(line_end)),
      buffer_(TakeSpareBuffer()) {
  buffer_.clear();
  buffer_.reserve(kFileBufferSize + 1024);
  if (unicode) buffer_.append("\xFF\xFE");
}

LineWriter::~LineWriter() {
  if (file_.valid() && !buffer_.empty()) {
    try {
      Flush();
    } catch (...) {
      // A destructor cannot report; writers call Close() to see this failure.
    }
  }
  KeepSpareBuffer(std::move(buffer_));
}

bool LineWriter::PrefersKernelCopy() const {
  return server_copies_ || kernel_copy != static_cast<KernelCopy>(::copy_file_range);
}

std::size_t LineWriter::CopyFromFile(int from_fd, std::uint64_t offset, std::size_t size) {
  Flush();
  auto from = static_cast<off64_t>(offset);
  std::size_t copied = 0;
  while (copied < size) {
    const ssize_t n = kernel_copy(from_fd, &from, file_.get(), nullptr, size - copied, 0);
    if (n > 0) {
      copied += static_cast<std::size_t>(n);
      handed_over_ += static_cast<std::uint64_t>(n);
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

void LineWriter::Write(std::string_view text) {
  if (plain_) return WriteEncoded(text);
  AppendUtf16Le(buffer_, text);
  if (buffer_.size() >= kFileBufferSize) Flush();
}

void LineWriter::WriteEncoded(std::string_view bytes) {
  if (bytes.size() >= kFileBufferSize / 4) {
    // Big pieces, such as lines copied a read at a time, go to the file as they are.
    Flush();
    WriteAll(file_.get(), bytes.data(), bytes.size(), &handed_over_);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFileBufferSize) Flush();
}

void LineWriter::WriteLineAnyWay(std::string_view text) {
  Write(text);
  Write(end_text_);
}

void LineWriter::Flush() {
  if (buffer_.empty()) return;
  // The buffer is emptied even when the write fails, so the destructor does not write it again.
  struct ClearOnExit {
    std::string& buffer;
    ~ClearOnExit() { buffer.clear(); }
  } clear{buffer_};
  WriteAll(file_.get(), buffer_.data(), buffer_.size(), &handed_over_);
}

void LineWriter::Close() {
  if (!file_.valid()) return;
  try {
    Flush();
  } catch (...) {
    file_.reset();
    throw;
  }
  const int error = file_.reset();
  if (error != 0) throw SystemFailure(error);
}

}  // namespace weftline
