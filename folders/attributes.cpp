#include "folders/attributes.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/failure.h"
#include "common/paths.h"

namespace weftline {

int FileAttributeWord(const std::string& path) {
  // "dir/" would make lstat follow a link; look at the entry itself.
  const std::string entry = WithoutTrailingSeparators(path);
  if (entry.empty()) throw SystemFailure(ENOENT);

  struct stat own {};
  if (::lstat(entry.c_str(), &own) != 0) throw SystemFailure(errno);

  int word = 0;
  struct stat target = own;
  if (S_ISLNK(own.st_mode)) {
    word |= attribute::kAlias;
    // A dangling link keeps only what the link itself says.
    if (::stat(entry.c_str(), &target) != 0) target = own;
  }
  if (S_ISDIR(target.st_mode)) word |= attribute::kDirectory;
  if (S_ISREG(target.st_mode)) word |= attribute::kArchive;
  if (!S_ISLNK(target.st_mode) && (target.st_mode & S_IWUSR) == 0) word |= attribute::kReadOnly;

  const auto slash = entry.rfind('/');
  const std::string_view name = slash == std::string::npos
                                    ? std::string_view(entry)
                                    : std::string_view(entry).substr(slash + 1);
  // "." and ".." name other folders, not hidden ones.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") word |= attribute::kHidden;
  return word;
}

}  // namespace weftline
