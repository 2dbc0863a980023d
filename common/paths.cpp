/*
 * Pure text operations on POSIX paths (the last name, a compression ending, folded separators, an
 * absolute form), plus two existence checks that ask the system through stat, which follows links.
 */
#include "common/paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace weftline {

std::string FileNameFromPath(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string_view CompressionSuffix(std::string_view name) {
  for (const std::string_view suffix : {".gz", ".bz2", ".xz", ".zst"}) {
    if (name.size() < suffix.size()) continue;
    const std::string_view end = name.substr(name.size() - suffix.size());
    // Only the byte of `name` is lowered, as the suffixes are already lower case; so "LOG.GZ"
    // matches ".gz" and ".GZ" is what comes back.
    if (std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        }))
      return end;
  }
  return {};
}

std::string CollapseSeparators(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t i = 0;
  // The whole leading run is taken at once, so "///a" gives "/a", where the pair rule below would
  // have left "//a".
  if (!path.empty() && path[0] == '/') {
    while (i < path.size() && path[i] == '/') ++i;
    out.push_back('/');
  }
  while (i < path.size()) {
    out.push_back(path[i]);
    // A pair "//" is one separator; the pass then goes on after the pair.
    if (path[i] == '/' && i + 1 < path.size() && path[i + 1] == '/') ++i;
    ++i;
  }
  return out;
}

std::string WithoutTrailingSeparators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

std::string AbsolutePathFrom(const std::string& folder, const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  const std::string whole = folder + "/" + path;
  std::vector<std::string_view> steps;
  std::size_t from = 0;
  while (from < whole.size()) {
    const std::size_t to = std::min(whole.find('/', from), whole.size());
    const std::string_view step(whole.data() + from, to - from);
    from = to + 1;
    // Empty steps, from doubled or trailing "/", and "." steps vanish; folder "/a/b" with path
    // "../c" gives steps a and b, then ".." pops b, for "/a/c".
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      // A ".." with no step left to undo is dropped, as the root's parent is the root.
      if (!steps.empty()) steps.pop_back();
      continue;
    }
    steps.push_back(step);
  }
  std::string out;
  out.reserve(whole.size());
  for (const std::string_view step : steps) {
    out += '/';
    out += step;
  }
  // When every step was cancelled, out is empty and the root is given instead.
  return out.empty() ? std::string("/") : out;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace weftline
