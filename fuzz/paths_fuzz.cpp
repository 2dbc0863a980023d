// The path helpers against plain references. Input: a path text.
#include <string>

#include "common/file_identity.h"
#include "common/paths.h"
#include "fuzz/fuzz_check.h"

namespace {

std::string ReferenceFileName(std::string_view path) {
  std::string name;
  for (std::size_t i = path.size(); i > 0 && path[i - 1] != '/'; --i)
    name.insert(name.begin(), path[i - 1]);
  return name;
}

// Counted by runs of separators: the leading run becomes one separator, and every other run
// of k separators keeps one for each pair and one for an odd last one.
std::string ReferenceCollapse(std::string_view path) {
  std::string out;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] != '/') {
      out.push_back(path[i++]);
      continue;
    }
    std::size_t run = 0;
    while (i < path.size() && path[i] == '/') ++run, ++i;
    out.append(i == run ? 1 : (run + 1) / 2, '/');
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path = weftline::fuzz::AsText(data, size);
  FUZZ_CHECK(weftline::FileNameFromPath(path) == ReferenceFileName(path));
  FUZZ_CHECK(weftline::CollapseSeparators(path) == ReferenceCollapse(path));

  // The file-system questions never fail; a path the system cannot take (an inner NUL) is
  // read up to that byte.
  const std::string text(path.substr(0, path.find('\0')));
  const bool exists = weftline::PathExists(text);
  const bool folder = weftline::FolderExists(text);
  FUZZ_CHECK(!folder || exists);
  FUZZ_CHECK(weftline::FileIdentity::OfPath(text).has_value() == exists);
  return 0;
}
