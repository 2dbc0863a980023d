#include "filelist/reorder.h"

#include "engine/error_report.h"

namespace weftline {

void PushButton4_Click(FileListView& list, const BusyState& window, ErrorReportSink& report) {
  ErrorTrap trap(report, procedure::kPushButton4Click);
  FileListModel& rows = list.rows();
  if (trap.Test(100, [&] { return window.IsBusy(); })) return;
  if (trap.Test(102, [&] { return rows.RowCount() == 0; })) return;
  int i = 0;
  trap.Run(104, [&] { i = list.SelectedRow(); });
  if (trap.Test(106, [&] { return i > 1; })) {
    // The copy goes in above; the old row, now i + 1, goes. Without the copy the old row
    // stays, so no path is lost.
    const bool copied = trap.Run(108, [&] { rows.InsertRow(i - 1, rows.RowText(i)); });
    if (copied) trap.Run(110, [&] { rows.RemoveRow(i + 1); });
    trap.Run(112, [&] { list.SelectRow(i - 1); });
    trap.Run(114, [&] { list.EnsureVisible(i - 1); });
    trap.Run(116, [&] { list.setFocus(); });
  } else {
    trap.Run(118, [&] { list.setFocus(); });
  }
}

void PushButton5_Click(FileListView& list, const BusyState& window, ErrorReportSink& report) {
  ErrorTrap trap(report, procedure::kPushButton5Click);
  FileListModel& rows = list.rows();
  if (trap.Test(100, [&] { return window.IsBusy(); })) return;
  if (trap.Test(102, [&] { return rows.RowCount() == 0; })) return;
  int i = 0;
  trap.Run(104, [&] { i = list.SelectedRow(); });
  if (trap.Test(106, [&] { return i >= 1 && i < rows.RowCount(); })) {
    // The copy goes in below the next row (appended after the last but one); the old row
    // goes and the copy becomes i + 1.
    const bool copied = trap.Run(108, [&] { rows.InsertRow(i + 2, rows.RowText(i)); });
    if (copied) trap.Run(110, [&] { rows.RemoveRow(i); });
    trap.Run(112, [&] { list.SelectRow(i + 1); });
    trap.Run(114, [&] { list.EnsureVisible(i + 1); });
    trap.Run(116, [&] { list.setFocus(); });
  } else {
    trap.Run(118, [&] { list.setFocus(); });
  }
}

}  // namespace weftline
