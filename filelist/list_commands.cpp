#include "filelist/list_commands.h"

#include "host/error_report.h"

namespace weftline {

void RemoveSelectedRow(FileListView& list, const BusyState& window) {
  if (window.IsBusy()) return;
  if (list.rows().RowCount() == 0) return;
  const int selected = list.SelectedRow();
  if (selected == 0) return;
  // Without a current row the view has nothing to move its selection to.
  list.selectionModel()->clear();
  list.rows().RemoveRow(selected);
}

void ClearList(FileListView& list, const BusyState& window, ErrorReportSink& report) {
  ErrorTrap trap(report, procedure::kPushButton6Click);
  if (trap.Test(100, [&] { return window.IsBusy(); })) return;
  trap.Run(102, [&] { list.rows().Clear(); });
}

}  // namespace weftline
