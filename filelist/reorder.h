#pragma once

#include "engine/host.h"
#include "filelist/file_list_view.h"
#include "filelist/list_commands.h"

namespace weftline {

// Move Up (PushButton4_Click): moves the selected row one place up by re-creating it from its
// text, selects it, scrolls it into view and focuses the list. On the first row, or with no
// row selected, only focuses the list. Does nothing while the window is busy or the list is
// empty. A failure is reported under the command's procedure id and the next step runs.
void PushButton4_Click(FileListView& list, const BusyState& window, ErrorReportSink& report);

// Move Down (PushButton5_Click): as Move Up, one place down; on the last row only focuses.
void PushButton5_Click(FileListView& list, const BusyState& window, ErrorReportSink& report);

}  // namespace weftline
