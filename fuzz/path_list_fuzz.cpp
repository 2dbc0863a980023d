// The saved-list reader and writer. Input: the bytes of a list file.
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/failure.h"
#include "folders/path_list.h"
#include "fuzz/fuzz_check.h"

namespace {

// True when `path` is absolute and holds no empty, "." or ".." step.
bool IsPlainAbsolute(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  if (path == "/") return true;
  std::size_t from = 1;
  for (;;) {
    const std::size_t to = path.find('/', from);
    const std::string step = path.substr(from, to == std::string::npos ? to : to - from);
    if (step.empty() || step == "." || step == "..") return false;
    if (to == std::string::npos) return true;
    from = to + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = weftline::fuzz::AsText(data, size);
  std::vector<std::string> paths;
  try {
    paths = weftline::ParsePathList(bytes, "/lists");
  } catch (const weftline::Failure&) {
    // Refused: a NUL byte or no UTF-8 text, and nothing else.
    FUZZ_CHECK(bytes.find('\0') != std::string_view::npos || !weftline::IsValidUtf8(bytes));
    return 0;
  }
  for (const std::string& path : paths) {
    FUZZ_CHECK(!path.empty() && path.find('\n') == std::string::npos);
    FUZZ_CHECK(path.front() == '/');
    // A line that was relative is made absolute without steps that a reader must resolve.
    if (bytes.find(path) == std::string_view::npos) FUZZ_CHECK(IsPlainAbsolute(path));
  }
  // What was read saves and reads back unchanged, unless a path ends with a CR, which the
  // save refuses.
  try {
    const std::string text = weftline::PathListText(paths, "/");
    FUZZ_CHECK(weftline::ParsePathList(text, "/elsewhere") == paths);
  } catch (const weftline::RowNotStorable& refused) {
    FUZZ_CHECK(refused.row() >= 1 && refused.row() <= paths.size());
    FUZZ_CHECK(paths[refused.row() - 1].back() == '\r');
  }
  // NUL-ended names are never refused.
  const std::vector<std::string> names = weftline::ParsePathList(bytes, "", {'\0'});
  for (const std::string& name : names) FUZZ_CHECK(!name.empty());
  return 0;
}
