#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "folders/file_listing.h"
#include "folders/folder_walk.h"
#include "host/host.h"

namespace weftline {

// Told the description of a failure that the import skipped past (a folder that could not be
// listed, a file that vanished while it was checked). Empty: skip silently.
using FailureHandler = std::function<void(std::string_view description)>;

// The listing pattern for an extension as the user typed it: "*." and the extension without
// the blanks around it and without one leading "." (" .txt " gives "*.txt", "*" gives "*.*");
// an answer that is a pattern already ("*.txt") is taken as it is, without the blanks.
std::string ExtensionPattern(std::string_view extension);

// Appends to `rows` every file of every folder of `folders` (walk order, then listing order)
// whose name matches `pattern` (MatchesNamePattern), does not start with "~", opens, and is not a
// writable hidden file (attribute word exactly 34). Each path is the folder, "/" and the name with
// doubled separators collapsed. A folder or file that fails is passed to `on_failure` and the pass
// goes on with the next one. With `root`, `folders` come from a walk from it, and a link to a file
// outside it is left out (told to `notes`). Where `notes` want names as text, a file whose path
// is not valid UTF-8 is left out and told to them; otherwise every name is taken as its bytes.
// Yields to `pump` as it goes, so the rows appear while it runs; a stop asked for meanwhile
// ends the pass there, keeping the rows added. The caller marks the work as running
// (RunningWork) together with the walk before it, so that a stop during the walk adds nothing.
void ImportFolderFiles(const FolderList& folders, const NamePattern& pattern, RowSink& rows,
                       EventPump& pump, const FailureHandler& on_failure = {},
                       const WalkRoot* root = nullptr, WalkNotes* notes = nullptr);

// Adds dropped or named paths in their order: a folder brings in the files of its whole tree
// through the walk and the import pass with `pattern` (a drop uses "*.*"); anything else is
// appended unchanged (or, where `notes` want names as text and it is none, told to them). No
// duplicate check. Each folder's walk stays inside that folder; what it leaves out that the user
// should hear of is told to `notes`. Runs as one stoppable piece of work: a stop keeps the rows
// added so far and adds no more.
void DropPaths(const std::vector<std::string>& paths, const NamePattern& pattern, RowSink& rows,
               EventPump& pump, ErrorReportSink& reports, const FailureHandler& on_failure = {},
               WalkNotes* notes = nullptr);

// The notes of the window's imports: names must be text, and what was left out is counted by
// the folder named, for one line on the status line.
class ImportNoteCounter : public WalkNotes {
 public:
  bool NamesMustBeText() const override { return true; }
  void LinkLeftOut(std::string_view path, std::string_view folder) override;
  void NameLeftOut(std::string_view path, std::string_view folder) override;

  // "Left out 2 files whose names are not UTF-8 under FOLDER; left out 1 link that leads
  // outside FOLDER", folder by folder; empty when nothing was left out.
  std::string Text() const;

 private:
  struct Counts {
    std::string folder;
    int names;
    int links;
  };
  Counts& ForFolder(std::string_view folder);
  std::vector<Counts> folders_;
};

}  // namespace weftline
