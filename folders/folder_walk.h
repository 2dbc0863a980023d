#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace weftline {

// Folder paths in walk order; every entry ends with "/". Compared as exact texts.
using FolderList = std::vector<std::string>;

// True when a folder name holds a character that a path in the list cannot carry: a control
// code (below 32 or from 127 to 159), "?", or a byte that is not valid UTF-8.
bool HasUnsafeCharacters(std::string_view name);

// Extends `folders` with every folder below its entries, level by level: first every folder
// one level down, in the order of the parents and natural name order (CompareNaturally) within a
// parent, then two levels down, and so on (deeper levels only when `recurse` is set). Protected,
// badly named or too long folders are left out with everything below them. A folder is walked
// once: reached again (same device and inode, through links) it is left out, so links to an
// ancestor or several links to one folder cost nothing more. An entry whose listing is refused
// or that has gone is removed silently; any other failure is reported through `reports` (as
// AddFolder.GetSubDirectories2016) and the walk goes on. Yields to `pump` as it goes; a stop
// asked for meanwhile ends the walk there.
void AddSubFolders(FolderList& folders, bool recurse, EventPump& pump, ErrorReportSink& reports);

}  // namespace weftline
