#include "common/program_folder.h"

#include "common/paths.h"

namespace weftline {

namespace {

// The folder above `folder`, worked out on the text: "/usr/bin" gives "/usr", "/bin" gives "/",
// a single relative name gives ".". The executable's folder is already resolved, so no ".."
// or link needs following.
std::string ParentFolder(const std::string& path) {
  const std::string folder = WithoutTrailingSeparators(path);
  const auto slash = folder.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return folder.substr(0, slash);
}

}  // namespace

std::string ProgramFolder(const std::string& executable_folder) {
  const std::string folder = WithoutTrailingSeparators(executable_folder);
  if (FolderExists(folder + "/Samples")) return folder;
  const std::string parent = ParentFolder(folder);
  return (parent == "/" ? std::string() : parent) + "/share/weftline";
}

}  // namespace weftline
