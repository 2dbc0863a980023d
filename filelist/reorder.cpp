#include "filelist/reorder.h"

#include "host/error_report.h"

namespace weftline {

namespace {

// Moves the selected row one place up (`step` -1) or down (`step` +1) by re-creating it from
// its text: the copy is inserted beyond its neighbour, then the old row goes. Without the copy
// the old row stays, so no path is lost. At either end only the focus moves.
void MoveSelectedRow(FileListView& list, const BusyState& window, ErrorReportSink& report,
                     const char* procedure_id, int step) {
  ErrorTrap trap(report, procedure_id);
  // The copy and the removal are taken back together.
  const ListHistory::Step history_step(
      list.rows().history(), step < 0 ? QStringLiteral("Move Up") : QStringLiteral("Move Down"));
  FileListModel& rows = list.rows();
  if (trap.Test(100, [&] { return window.IsBusy(); })) return;
  if (trap.Test(102, [&] { return rows.RowCount() == 0; })) return;
  int i = 0;
  trap.Run(104, [&] { i = list.SelectedRow(); });
  const int target = i + step;
  if (trap.Test(106, [&] { return i >= 1 && target >= 1 && target <= rows.RowCount(); })) {
    // Up: the copy takes number i - 1 and the old row becomes i + 1. Down: the copy goes in at
    // i + 2 (appended after the last but one) and becomes i + 1 once the old row i goes.
    const int insert_at = step < 0 ? i - 1 : i + 2;
    const int old_row = step < 0 ? i + 1 : i;
    const bool copied = trap.Run(108, [&] { rows.InsertRow(insert_at, rows.RowText(i)); });
    if (copied) trap.Run(110, [&] { rows.RemoveRow(old_row); });
    trap.Run(112, [&] { list.SelectRow(target); });
    trap.Run(114, [&] { list.EnsureVisible(target); });
    trap.Run(116, [&] { list.setFocus(); });
  } else {
    trap.Run(118, [&] { list.setFocus(); });
  }
}

}  // namespace

void MoveSelectedRowUp(FileListView& list, const BusyState& window, ErrorReportSink& report) {
  MoveSelectedRow(list, window, report, procedure::kPushButton4Click, -1);
}

void MoveSelectedRowDown(FileListView& list, const BusyState& window, ErrorReportSink& report) {
  MoveSelectedRow(list, window, report, procedure::kPushButton5Click, +1);
}

}  // namespace weftline
