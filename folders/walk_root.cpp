#include "folders/walk_root.h"

#include <cstdlib>
#include <memory>

#include "common/paths.h"

namespace weftline {
namespace {

// `path` with every link, "." and ".." resolved; empty when it leads nowhere.
std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

WalkRoot::WalkRoot(std::string_view folder)
    : folder_(WithoutTrailingSeparators(folder)), real_(RealPath(folder_)) {}

bool WalkRoot::Holds(const std::string& path) const {
  if (real_.empty()) return false;
  const std::string real = RealPath(path);
  if (real.empty()) return false;
  if (real_ == "/") return true;
  // "/data/logs" holds "/data/logs/a", not "/data/logs2".
  return real.starts_with(real_) && (real.size() == real_.size() || real[real_.size()] == '/');
}

}  // namespace weftline
