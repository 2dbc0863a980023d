#include "engine/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/failure.h"
#include "common/system_calls.h"

namespace weftline {
namespace {

// The spill file's text from `offset`, `size` bytes of it, read by position: the readers of
// several texts share the one descriptor.
class SpilledSource final : public ByteSource {
 public:
  SpilledSource(int fd, const SpilledText& text, const struct stat& status)
      : fd_(fd), at_(text.offset), end_(text.offset + text.size), status_(status) {}
  std::size_t Read(char* data, std::size_t size) override {
    const std::size_t n = ReadSomeAt(
        fd_, data, static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - at_)), at_);
    at_ += n;
    return n;
  }
  int OffsetFile() const override { return -1; }
  struct stat Status() const override {
    return status_;
  }

 private:
  int fd_;
  std::uint64_t at_;
  std::uint64_t end_;
  struct stat status_;
};

}  // namespace

void SpillFile::Make() {
  const char* const tmpdir = std::getenv("TMPDIR");
  const std::string folder = tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
  int fd = RetryOnInterrupt(
      [&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
  if (fd < 0) {
    // A file system without unnamed files: a named one, its name removed at once.
    std::string name = folder + "/weftline-spill-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw SystemFailure(errno, folder);
    ::unlink(name.c_str());
  }
  file_ = FileHandle(fd);
}

SpilledText SpillFile::Copy(ByteSource& source) {
  if (!file_.valid()) Make();
  SpilledText text;
  text.offset = end_;
  // The size of a read buffer of the engine's: copies run at the speed of the reads.
  std::string buffer(kFileBufferSize, '\0');
  try {
    for (;;) {
      std::size_t n = 0;
      try {
        n = source.Read(buffer.data(), buffer.size());
      } catch (...) {
        text.failure = std::current_exception();
        break;
      }
      if (n == 0) break;
      for (std::size_t done = 0; done < n;) {
        const ssize_t written = RetryOnInterrupt([&] {
          return ::pwrite(file_.get(), buffer.data() + done, n - done,
                          static_cast<off_t>(end_ + done));
        });
        if (written < 0) throw SystemFailure(errno);
        done += static_cast<std::size_t>(written);
      }
      end_ += n;
    }
  } catch (...) {
    // The space taken goes back for the texts after this one.
    end_ = text.offset;
    RetryOnInterrupt([&] { return ::ftruncate(file_.get(), static_cast<off_t>(end_)); });
    throw;
  }
  text.size = end_ - text.offset;
  return text;
}

std::unique_ptr<ByteSource> SpillFile::ReadBack(const SpilledText& text,
                                                const struct stat& status) const {
  return std::make_unique<SpilledSource>(file_.get(), text, status);
}

std::string SpillFile::BytesOf(const SpilledText& text, std::uint64_t at, std::size_t size) const {
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, text.size - at)), '\0');
  bytes.resize(ReadSomeAt(file_.get(), bytes.data(), bytes.size(), text.offset + at));
  return bytes;
}

}  // namespace weftline
