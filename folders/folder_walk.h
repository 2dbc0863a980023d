#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "folders/walk_root.h"
#include "host/host.h"

namespace weftline {

// Folder paths in walk order; every entry ends with "/". Compared as exact texts.
using FolderList = std::vector<std::string>;

// Extends `folders` with every folder below its entries, level by level: first every folder
// one level down, in the order of the parents and natural name order (CompareNaturally) within a
// parent, then two levels down, and so on (deeper levels only when `recurse` is set). Every name
// and every length of path the system can open is walked. The walk never leaves the folder it
// started from: a link to a folder is followed only when its target lies inside the starting entry
// whose walk met it (see WalkRoot); one leading outside is told to `notes` and left out. A folder
// is walked once: reached again (same device and inode, through links) it is left out, so links to
// an ancestor or several links to one folder cost nothing more. An entry whose listing is refused
// or that has gone (or been replaced) is removed silently; any other failure is reported through
// `reports` (as AddFolder.GetSubDirectories2016) and the walk goes on. Yields to `pump` as it
// goes; a stop asked for meanwhile ends the walk there.
void AddSubFolders(FolderList& folders, bool recurse, EventPump& pump, ErrorReportSink& reports,
                   WalkNotes* notes = nullptr);

}  // namespace weftline
