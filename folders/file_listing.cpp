#include "folders/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/codepage.h"
#include "common/failure.h"
#include "common/paths.h"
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

// Opens `name` (relative to `dir`) for reading, non-blocking, and tells whether that worked and
// the opened object is a regular file. Only called for an entry already known to be a regular
// file; the second look at the open object catches one replaced in between.
bool OpensAsRegularFile(int dir, const char* name) {
  const int fd = RetryOnInterrupt(
      [&] { return ::openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

// True when this process may open `name` (relative to `dir`, links followed) for reading: the
// permission check that an open makes, by the effective user and group, without the open. An
// open with its look at the opened object and its close costs three system calls a file where
// this costs one: two fifths of a folder import's processor time, on a tree of 50,000 small
// files here. And nothing is opened, so nothing that watches opens is set off by a listing.
bool MayOpenForReading(int dir, const char* name) {
  return ::faccessat(dir, name, R_OK, AT_EACCESS) == 0;
}

// What a folder's entry is, decided without opening it.
enum class EntryKind { kOther, kRegularFile, kLinkToRegularFile };

// The kind of the entry `item` of the open folder `dir`. The listing's own type is taken where
// it says; a link, or a file system that does not say, costs a look or two at the entry.
EntryKind KindOf(int dir, const dirent& item) {
  if (item.d_type == DT_REG) return EntryKind::kRegularFile;
  if (item.d_type != DT_LNK && item.d_type != DT_UNKNOWN) return EntryKind::kOther;
  struct stat st {};
  bool link = item.d_type == DT_LNK;
  if (!link) {
    if (::fstatat(dir, item.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kOther;
    if (S_ISREG(st.st_mode)) return EntryKind::kRegularFile;
    link = S_ISLNK(st.st_mode);
    if (!link) return EntryKind::kOther;
  }
  if (::fstatat(dir, item.d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return EntryKind::kOther;
  return EntryKind::kLinkToRegularFile;
}

}  // namespace

bool CanOpenFile(const std::string& path) {
  // The type is decided before anything is opened: opening a FIFO, even without waiting, would
  // let a writer blocked on it go on and lose what it writes; opening a device can act on it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return OpensAsRegularFile(AT_FDCWD, path.c_str());
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  const std::u32string s = FoldedCharacters(name);
  const std::u32string p = FoldedCharacters(pattern);
  // Greedy match that backtracks to the last "*" only: linear in practice, never exponential.
  std::size_t si = 0, pi = 0, star = std::u32string::npos, mark = 0;
  while (si < s.size()) {
    // A star in the pattern is always a wildcard, also where the name holds a star itself.
    if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      mark = si;
    } else if (pi < p.size() && (p[pi] == U'?' || p[pi] == s[si])) {
      ++si;
      ++pi;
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

bool MatchesNamePattern(std::string_view name, const NamePattern& pattern) {
  if (MatchesPattern(name, pattern.text)) return true;
  if (!pattern.compressed_too) return false;
  const std::string_view suffix = CompressionSuffix(name);
  return !suffix.empty() &&
         MatchesPattern(name.substr(0, name.size() - suffix.size()), pattern.text);
}

std::vector<std::string> ListFilesInFolder(std::string_view folder, const NamePattern& pattern,
                                           Pacer* pacer, const WalkRoot* root, WalkNotes* notes) {
  std::string prefix(folder);
  if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');

  DirHandle dir(::opendir(prefix.c_str()));
  if (!dir) throw SystemFailure(errno);
  const int fd = ::dirfd(dir.get());

  std::vector<std::string> names(1);
  std::vector<std::string> outside;
  // A folder of the walk turned into a link to elsewhere since the walk found it.
  if (root && !root->Holds(prefix)) {
    if (notes) notes->LinkLeftOut(WithoutTrailingSeparators(prefix), root->folder());
    return names;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throw SystemFailure(errno);
      break;
    }
    // A folder of many thousand files takes a while to check (one permission check each).
    if (pacer != nullptr && pacer->DueInLoop()) {
      pacer->Yield();
      if (pacer->Stopped()) return std::vector<std::string>(1);  // the import adds nothing more
    }
    const std::string_view name(entry->d_name);
    if (entry->d_type == DT_DIR || !MatchesNamePattern(name, pattern)) continue;
    // Relative to the open folder: no path to build and look up again for every file. The type
    // is decided first, so the permission check only ever concerns a regular file.
    const EntryKind kind = KindOf(fd, *entry);
    if (kind == EntryKind::kOther) continue;
    // A link out of the walked tree could lead to any file the user may read.
    if (kind == EntryKind::kLinkToRegularFile && root) {
      const std::string path = prefix + entry->d_name;
      if (!root->Holds(path)) {
        outside.push_back(path);
        continue;
      }
    }
    if (MayOpenForReading(fd, entry->d_name)) names.emplace_back(name);
  }
  // The directory's own order is a hash order on common file systems; a folder's files are
  // taken by name, as people number and name them. The sort yields too: one folder of 139,000
  // names took 0.15 to 0.2 s to sort here. Nothing that runs meanwhile can reach `names`.
  std::sort(names.begin() + 1, names.end(), [&](const std::string& a, const std::string& b) {
    if (pacer != nullptr && pacer->DueInLoop()) pacer->Yield();
    return NaturallyBefore(a, b);
  });
  // Told in name order too, not in the directory's own order.
  std::sort(outside.begin(), outside.end(), NaturallyBefore);
  if (notes) {
    for (const std::string& path : outside) notes->LinkLeftOut(path, root->folder());
  }
  return names;
}

}  // namespace weftline
