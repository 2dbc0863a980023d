#pragma once

#include "filelist/file_list_view.h"
#include "filelist/list_commands.h"
#include "host/host.h"

namespace weftline {

// Move Up: moves the selected row one place up by re-creating it from its
// text, selects it, scrolls it into view and focuses the list. On the first row, or with no
// row selected, only focuses the list. Does nothing while the window is busy or the list is
// empty. A failure is reported and the next step runs. Reports as Form1.PushButton4_Click.
void MoveSelectedRowUp(FileListView& list, const BusyState& window, ErrorReportSink& report);

// Move Down: as Move Up, one place down; on the last row only focuses. Reports as
// Form1.PushButton5_Click.
void MoveSelectedRowDown(FileListView& list, const BusyState& window, ErrorReportSink& report);

}  // namespace weftline
