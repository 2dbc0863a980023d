#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"

namespace weftline::fuzz {

// A folder of the run's own in $TMPDIR (else /tmp), made at the first call and removed with
// everything in it when the run ends. Its name is never destroyed: the handler that removes the
// folder is registered while the name is being made, so it runs after a static name's destructor.
inline const std::string& RunFolder() {
  static const std::string* const folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* made = new std::string(std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                                 "/weftline-fuzz-XXXXXX");
    if (::mkdtemp(made->data()) == nullptr) Fail("mkdtemp", __FILE__, __LINE__);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(RunFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

// Makes the file at `path` hold `bytes`, and nothing else.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  FUZZ_CHECK(::close(fd) == 0);
}

// The bytes of the file at `path`.
inline std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(n));
  FUZZ_CHECK(::close(fd) == 0);
  return bytes;
}

}  // namespace weftline::fuzz
