#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "folders/folder_walk.h"
#include "host/host.h"

namespace weftline {

// Told the description of a failure that the import skipped past (a folder that could not be
// listed, a file that vanished while it was checked). Empty: skip silently.
using FailureHandler = std::function<void(std::string_view description)>;

// The listing pattern for an extension as the user typed it: "*." and the extension without
// the blanks around it and without one leading "." (" .txt " gives "*.txt", "*" gives "*.*").
std::string ExtensionPattern(std::string_view extension);

// Appends to `rows` every file of every folder of `folders` (walk order, then listing order)
// whose name matches `pattern`, does not start with "~", opens, and is not a writable hidden
// file (attribute word exactly 34). Each path is the folder, "/" and the name with doubled
// separators collapsed. A folder or file that fails is passed to `on_failure` and the pass goes
// on with the next one. Yields to `pump` as it goes, so the rows appear while it runs; a stop
// asked for meanwhile ends the pass there, keeping the rows added. The caller marks the work
// as running (RunningWork) together with the walk before it, so that a stop during the walk
// adds nothing.
void ImportFolderFiles(const FolderList& folders, std::string_view pattern, RowSink& rows,
                       EventPump& pump, const FailureHandler& on_failure = {});

// Adds dropped or named paths in their order: a folder brings in the files of its whole tree
// through the walk and the import pass with `pattern` (a drop uses "*.*"); anything else is
// appended unchanged. No duplicate check. Runs as one stoppable piece of work: a stop keeps the
// rows added so far and adds no more.
void DropPaths(const std::vector<std::string>& paths, std::string_view pattern, RowSink& rows,
               EventPump& pump, ErrorReportSink& reports, const FailureHandler& on_failure = {});

}  // namespace weftline
