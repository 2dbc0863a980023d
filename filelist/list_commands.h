#pragma once

#include "filelist/file_list_view.h"
#include "host/host.h"

namespace weftline {

// Whether the main window is busy (its pointer is the hourglass): the commands that take rows
// out of the list do nothing then.
class BusyState {
 public:
  virtual ~BusyState() = default;
  virtual bool IsBusy() const = 0;
};

// Double-click and Delete: removes the selected row, unless the window is busy, the list is
// empty or no row is selected. Selects no other row.
void RemoveSelectedRow(FileListView& list, const BusyState& window);

// Clear List: removes every row unless the window is busy. Reports as Form1.PushButton6_Click.
void ClearList(FileListView& list, const BusyState& window, ErrorReportSink& report);

}  // namespace weftline
