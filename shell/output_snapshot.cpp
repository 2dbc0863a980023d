/*
 * Records what lstat reports for a path, namely device, inode, size and nanosecond modification
 * time, or an empty snapshot when lstat fails.
 */
#include "shell/output_snapshot.h"

#include <sys/stat.h>

namespace weftline {

OutputSnapshot OutputSnapshot::Of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {true, static_cast<unsigned long long>(st.st_dev),
          static_cast<unsigned long long>(st.st_ino), static_cast<unsigned long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

}  // namespace weftline
