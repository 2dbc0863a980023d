#include "folders/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/codepage.h"
#include "common/failure.h"
#include "common/system_calls.h"
#include "folders/natural_order.h"

namespace weftline {
namespace {

// The characters of `text`, letters folded to lower case. A byte that is not valid UTF-8 stays
// a character of its own, kept apart from every code point.
std::u32string FoldedCharacters(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t cp = 0;
    std::size_t n = DecodeUtf8(text, cp);
    if (n == 0) {
      cp = 0x110000 + static_cast<unsigned char>(text[0]);
      n = 1;
    }
    if (cp >= U'A' && cp <= U'Z') cp += U'a' - U'A';
    out.push_back(cp);
    text.remove_prefix(n);
  }
  return out;
}

}  // namespace

bool CanOpenFile(const std::string& path) {
  // O_NONBLOCK: opening a FIFO without a writer, or a device, must not wait.
  const int fd = RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  const std::u32string s = FoldedCharacters(name);
  const std::u32string p = FoldedCharacters(pattern);
  // Greedy match that backtracks to the last "*" only: linear in practice, never exponential.
  std::size_t si = 0, pi = 0, star = std::u32string::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == s[si])) {
      ++si;
      ++pi;
    } else if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      mark = si;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

std::vector<std::string> ListFilesInFolder(std::string_view folder, std::string_view pattern,
                                           Pacer* pacer) {
  std::string prefix(folder);
  if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');

  DirHandle dir(::opendir(prefix.c_str()));
  if (!dir) throw SystemFailure(errno);

  std::vector<std::string> names(1);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throw SystemFailure(errno);
      break;
    }
    // A folder of many thousand files takes a while to check (one open each).
    if (pacer != nullptr && pacer->DueInLoop()) pacer->Yield();
    const std::string_view name(entry->d_name);
    if (entry->d_type == DT_DIR || !MatchesPattern(name, pattern)) continue;
    // A name that is not UTF-8 cannot be shown in the list or typed back by the user: its row
    // would name a file nobody can recognise.
    if (!IsValidUtf8(name)) continue;
    if (CanOpenFile(prefix + entry->d_name)) names.emplace_back(name);
  }
  // The directory's own order is a hash order on common file systems; a folder's files are
  // taken by name, as people number and name them. The sort yields too: one folder of 139,000
  // names took 0.15 to 0.2 s to sort here. Nothing that runs meanwhile can reach `names`.
  std::sort(names.begin() + 1, names.end(), [&](const std::string& a, const std::string& b) {
    if (pacer != nullptr && pacer->DueInLoop()) pacer->Yield();
    return NaturallyBefore(a, b);
  });
  return names;
}

}  // namespace weftline
