#pragma once

#include <string>
#include <vector>

#include "filelist/file_list_view.h"
#include "host/host.h"

namespace weftline {

// Whether the main window is busy (its pointer is the hourglass): the commands that take rows
// out of the list or change its order do nothing then.
class BusyState {
 public:
  virtual ~BusyState() = default;
  virtual bool IsBusy() const = 0;
};

// Double-click and Delete: removes the selected row, unless the window is busy, the list is
// empty or no row is selected. The row that takes its place (or the new last row) becomes the
// current and selected row.
void RemoveSelectedRow(FileListView& list, const BusyState& window);

// Clear List: removes every row unless the window is busy. Reports as Form1.PushButton6_Click.
// Each command that changes the rows is one step of the list's history, named as its menu entry.
void ClearList(FileListView& list, const BusyState& window, ErrorReportSink& report);

// The commands of the List menu that rearrange or thin out the whole list. Each does nothing
// while the window is busy. The selected row stays selected (and is scrolled into view) when it
// is kept; when it goes, no row is selected. A list the command would not change is left alone,
// scroll position included.

// Sort by Name: whole rows in the natural order of folder listings ("part2" before "part10"),
// rows that read the same keeping their order.
void SortRowsByName(FileListView& list, const BusyState& window);
// Reverse Order: the last row first.
void ReverseRowOrder(FileListView& list, const BusyState& window);
// Remove Duplicates: of rows with equal texts (exact comparison) only the first stays.
void RemoveDuplicateRows(FileListView& list, const BusyState& window);
// Remove Missing Files: takes out every row whose file is gone (see IsFileGone).
void RemoveMissingFileRows(FileListView& list, const BusyState& window);

// Undo and Redo: takes back the last step of the list's history, or makes the last step taken
// back again, and selects the row it put back or moved; after a new order the selected row stays
// selected and is shown where it went. The caller keeps them from running while a join or an
// import runs.
void UndoListChange(FileListView& list);
void RedoListChange(FileListView& list);

// True when nothing is found at `path` any more: the path or one of its folders does not
// exist. A file that cannot be looked at (a folder without search permission) is not gone.
bool IsFileGone(const std::string& path);

// The order each command gives, as the numbers (from 0) of the rows it keeps, in their new order.
std::vector<int> NaturalRowOrder(const std::vector<std::string>& rows);
std::vector<int> ReversedRowOrder(const std::vector<std::string>& rows);
std::vector<int> FirstOfEqualRows(const std::vector<std::string>& rows);
std::vector<int> RowsStillPresent(const std::vector<std::string>& rows);

}  // namespace weftline
