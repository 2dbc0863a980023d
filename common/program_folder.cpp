#include "common/program_folder.h"

#include "common/paths.h"

namespace weftline {

namespace {

// The folder above `folder`, worked out on the text: "/usr/bin" gives "/usr", "/bin" gives "/",
// a single relative name gives ".". The executable's folder is already resolved, so no ".."
// or link needs following.
std::string ParentFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const auto slash = folder.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return folder.substr(0, slash);
}

}  // namespace

std::string ProgramFolder(const std::string& executable_folder) {
  std::string folder = executable_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (FolderExists(folder + "/Samples")) return folder;
  const std::string parent = ParentFolder(folder);
  return (parent == "/" ? std::string() : parent) + "/share/weftline";
}

}  // namespace weftline
