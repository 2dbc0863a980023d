#include "folders/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>

#include "common/file_identity.h"
#include "common/paths.h"
#include "common/system_calls.h"
#include "folders/natural_order.h"
#include "host/error_report.h"
#include "host/pacer.h"

namespace weftline {
namespace {

// The folders reached so far in one walk, by their identity, whatever path or link reaches
// them. Links can reach one folder by many paths: two links
// from each folder to the next make the number of paths double at every level, so a folder is
// walked only where the walk first reaches it.
using Reached = std::unordered_set<FileIdentity, FileIdentityHash>;

struct Entry {
  std::string path;
  FileIdentity id;   // none ({}) for a starting folder, which is taken as the path leads
  std::size_t root;  // the starting folder whose walk found it
};

// What one walk keeps besides its lists: the folders it started from and whom it tells what it
// left out.
struct Walker {
  std::vector<WalkRoot> roots;
  WalkNotes* notes;
  Reached reached;
};

bool IsRefusedOrGone(int error) {
  return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
}

// Appends the sub-folders of `folder` to `subs`: every folder below it, and every link to a
// folder inside the folder the walk started from; a link leading outside is left out and its
// path appended to `outside`. Returns 0, or the error that stopped the listing part way (what
// was collected stays collected). A folder that is no longer the one collected (replaced
// meanwhile, by a link or another folder) counts as gone: its listing would show what the walk
// never chose.
int ListSubFolders(const Entry& folder, std::vector<Entry>& subs, std::vector<std::string>& outside,
                   const Walker& walker, Pacer& pacer) {
  DirHandle dir(::opendir(folder.path.c_str()));
  if (!dir) return errno;
  const int fd = ::dirfd(dir.get());
  if (folder.id != FileIdentity{}) {
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return errno;
    if (FileIdentity::Of(opened) != folder.id) return ENOENT;
  }
  const WalkRoot& root = walker.roots[folder.root];
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(dir.get());
    if (item == nullptr) return errno;
    const std::string_view name(item->d_name);
    // The Linux listing shows "." and ".."; they are no sub-folders.
    if (name == "." || name == "..") continue;
    if (item->d_type != DT_DIR && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN) continue;
    bool link = item->d_type == DT_LNK;
    struct stat st {};
    if (item->d_type == DT_UNKNOWN) {
      if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      link = S_ISLNK(st.st_mode);
    }
    // An entry that cannot be examined (a dangling link, one just removed) is no sub-folder.
    if (::fstatat(fd, item->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
    pacer.MaybeYield();
    if (pacer.Stopped()) return 0;
    std::string path = folder.path + item->d_name;
    // A link out of the tree could lead anywhere: to the whole file system, to the program's
    // own output, to files the user never meant to join.
    if (link && !root.Holds(path)) {
      outside.push_back(std::move(path));
      continue;
    }
    path += '/';
    subs.push_back(Entry{std::move(path), FileIdentity::Of(st), folder.root});
  }
}

// ListSubFolders, telling the notes of the links it left out.
int CollectSubFolders(const Entry& folder, std::vector<Entry>& subs, Walker& walker, Pacer& pacer) {
  std::vector<std::string> outside;
  const int error = ListSubFolders(folder, subs, outside, walker, pacer);
  // Told in name order, as the folders are walked, not in the directory's own order.
  std::sort(outside.begin(), outside.end(), NaturallyBefore);
  if (walker.notes) {
    for (const std::string& path : outside)
      walker.notes->LinkLeftOut(path, walker.roots[folder.root].folder());
  }
  return error;
}

// Drops the entries from `first` on whose folder the walk has reached before, and marks the
// others reached, in list order: the first path to a folder is the one that stays.
void DropReached(std::vector<Entry>& subs, std::size_t first, Reached& reached) {
  std::size_t kept = first;
  for (std::size_t i = first; i < subs.size(); ++i) {
    if (!reached.insert(subs[i].id).second) continue;
    if (kept != i) subs[kept] = std::move(subs[i]);
    ++kept;
  }
  subs.resize(kept);
}

// Puts the sub-folders of `parent` from `begin` to `end` in natural name order: the directory's
// own order is a hash order on common file systems.
void SortByName(std::vector<Entry>::iterator begin, std::vector<Entry>::iterator end,
                const std::string& parent) {
  // Each entry is the parent's path, the name and "/".
  const auto name = [&](const Entry& e) {
    return std::string_view(e.path).substr(parent.size(), e.path.size() - parent.size() - 1);
  };
  std::sort(begin, end,
            [&](const Entry& a, const Entry& b) { return NaturallyBefore(name(a), name(b)); });
}

void Walk(std::vector<Entry>& folders, bool recurse, Walker& walker, Pacer& pacer,
          ErrorReportSink& reports) {
  ErrorTrap trap(reports, procedure::kGetSubDirectories2016);
  std::vector<Entry> subs;
  trap.At(100);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (pacer.Stopped()) return;  // the import after the walk adds nothing then
    trap.At(102);
    const Entry folder = folders[i];
    if (trap.Test(104, [&] { return !FolderExists(folder.path); })) continue;
    trap.Run(106, [&] { pacer.MaybeYield(); });
    if (pacer.Stopped()) return;
    trap.Run(110, [&] {
      const std::size_t first = subs.size();
      const int error = CollectSubFolders(folder, subs, walker, pacer);
      SortByName(subs.begin() + static_cast<std::ptrdiff_t>(first), subs.end(), folder.path);
      DropReached(subs, first, walker.reached);
      // Silent: a refused or vanished folder leaves the list, other failures only end its
      // listing.
      if (error != 0 && IsRefusedOrGone(error)) {
        const auto it = std::find_if(folders.begin(), folders.end(),
                                     [&](const Entry& e) { return e.path == folder.path; });
        if (it != folders.end()) {
          if (static_cast<std::size_t>(it - folders.begin()) <= i) --i;
          folders.erase(it);
        }
      }
    });
  }
  if (trap.Test(112, [&] { return recurse && !subs.empty(); })) {
    trap.Run(114, [&] { Walk(subs, true, walker, pacer, reports); });
  }
  for (const Entry& sub : subs) {
    if (pacer.Stopped()) return;
    trap.At(116);
    if (trap.Test(118, [&] { return FolderExists(sub.path); })) {
      trap.Run(120, [&] { pacer.MaybeYield(); });
      if (pacer.Stopped()) return;
      trap.Run(124, [&] { folders.push_back(sub); });
    }
  }
}

}  // namespace

void AddSubFolders(FolderList& folders, bool recurse, EventPump& pump, ErrorReportSink& reports,
                   WalkNotes* notes) {
  std::vector<Entry> entries;
  entries.reserve(folders.size());
  Walker walker{{}, notes, {}};
  walker.roots.reserve(folders.size());
  for (const std::string& path : folders) {
    struct stat st {};
    // The starting folders count as reached before anything below them: a link to one of them
    // is not walked again.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      walker.reached.insert(FileIdentity::Of(st));
    }
    entries.push_back(Entry{path, FileIdentity{}, walker.roots.size()});
    walker.roots.emplace_back(path);
  }
  Pacer pacer(pump);
  Walk(entries, recurse, walker, pacer, reports);
  folders.clear();
  folders.reserve(entries.size());
  for (Entry& e : entries) folders.push_back(std::move(e.path));
}

}  // namespace weftline
