#pragma once

#include <string>
#include <string_view>

namespace weftline {

// Told what a folder walk and the import after it leave out for reasons the user should hear
// of. Each front end words it its own way: the window counts, the command line names each one.
class WalkNotes {
 public:
  virtual ~WalkNotes() = default;
  // True when a path must be valid UTF-8 to be taken: the window's list holds text, and a name
  // in another encoding could be neither shown nor typed back. The command line works in bytes.
  virtual bool NamesMustBeText() const { return false; }
  // `path`, a link met in the walk from `folder` (as it was named), leads outside that folder
  // and was left out.
  virtual void LinkLeftOut(std::string_view path, std::string_view folder) = 0;
  // The file at `path`, found under `folder`, was left out because its path is not UTF-8.
  virtual void NameLeftOut(std::string_view path, std::string_view folder) = 0;
};

// The folder a walk started from. A walk never leaves it: a link met on the way, to a folder or
// to a file, is followed only when its target lies inside it. The folder itself may be a link.
class WalkRoot {
 public:
  // `folder` as the user named it, with or without a trailing "/"; where it really lies is
  // resolved now.
  explicit WalkRoot(std::string_view folder);

  // The folder as named, without its trailing "/" (the root stays "/").
  const std::string& folder() const { return folder_; }
  // True when `path`, every link on it followed, is the folder or lies inside it. False when
  // `path` leads nowhere (a dangling link, a name removed meanwhile). Never fails.
  bool Holds(const std::string& path) const;

 private:
  std::string folder_;
  std::string real_;  // empty when the folder could not be resolved: it then holds nothing
};

}  // namespace weftline
