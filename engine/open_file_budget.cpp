#include "engine/open_file_budget.h"

#include <dirent.h>
#include <sys/resource.h>

namespace weftline {
namespace {

// Descriptors left for everything else: the output, the one file being counted, and what the
// window opens while the join yields.
constexpr std::size_t kSpareDescriptors = 32;

// How many descriptors the process has open now; a guess when the system does not say.
std::size_t OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 64;
  std::size_t count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count;
}

}  // namespace

std::size_t RoomForOpenFiles(std::size_t files) {
  const std::size_t in_use = OpenDescriptors() + kSpareDescriptors;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < in_use + files &&
      limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // An unlimited hard limit is refused as a soft one: ask for what the files need then.
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
      raised.rlim_cur = static_cast<rlim_t>(in_use + files);
      ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur == RLIM_INFINITY) return files;
  const auto soft = static_cast<std::size_t>(limit.rlim_cur);
  return soft > in_use ? soft - in_use : 0;
}

}  // namespace weftline
