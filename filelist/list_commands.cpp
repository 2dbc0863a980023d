/*
 * Carries out the list's editing commands on a FileListView. Except undo and redo, each command
 * returns at once while the window is busy, and otherwise wraps its model change in a
 * ListHistory::Step so the change becomes one undo step under the command's name. The rearranging
 * commands share Rearrange. It takes every row's text, asks an order function for the 0-based
 * numbers of the rows to keep in their new order, and hands that order to the model's KeepRows.
 * The order functions work on plain string vectors and never touch the view.
 */
#include "filelist/list_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <string_view>
#include <unordered_set>

#include "folders/natural_order.h"
#include "host/error_report.h"

namespace weftline {

namespace {

std::vector<std::string> AllRows(const FileListModel& rows) {
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(rows.RowCount()));
  // Model rows count from 1 while the vector counts from 0, so row i lands at index i - 1.
  for (int i = 1, n = rows.RowCount(); i <= n; ++i) texts.push_back(rows.RowText(i));
  return texts;
}

std::vector<int> Identity(std::size_t n) {
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  return order;
}

// Keeps the rows `order` keeps, in its order, as one step named `name`, and keeps the selected
// row selected wherever it went.
void Rearrange(FileListView& list, const BusyState& window, const char* name,
               std::vector<int> (*order_of)(const std::vector<std::string>&)) {
  if (window.IsBusy()) return;
  FileListModel& rows = list.rows();
  const std::vector<int> order = order_of(AllRows(rows));
  // An order that keeps every row in place would change nothing, so returning here leaves history,
  // selection and scroll position untouched.
  if (order == Identity(static_cast<std::size_t>(rows.RowCount()))) return;
  // With no selection this is -1, which no entry of the order equals, so new_selected stays 0.
  const int selected = list.SelectedRow() - 1;
  int new_selected = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Example: for order {2, 0, 1} and old row 3 selected (index 2), index 2 sits at position 0,
    // so row 1 is selected afterwards.
    if (order[i] == selected) new_selected = static_cast<int>(i) + 1;
  }
  {
    // The inner scope ends the step right after KeepRows, before the selection is touched.
    const ListHistory::Step step(rows.history(), QString::fromLatin1(name));
    rows.KeepRows(order);
  }
  if (new_selected != 0) {
    list.SelectRow(new_selected);
    list.EnsureVisible(new_selected);
  } else {
    // The selected row was thinned out, or none was selected, so no row stays selected.
    list.selectionModel()->clear();
  }
}

// Selects and shows row `row` (from 1), the one a step of the history left in place; for 0,
// shows the selected row where the step put it (a new order moves it along).
void ShowRow(FileListView& list, int row) {
  // Undo and Redo give 0 for a step with no row to show, such as a reorder; the existing selection
  // is then shown where it moved.
  if (row >= 1 && row <= list.rows().RowCount()) {
    list.SelectRow(row);
    list.EnsureVisible(row);
  } else if (const int selected = list.SelectedRow(); selected != 0) {
    list.EnsureVisible(selected);
  }
}

}  // namespace

void RemoveSelectedRow(FileListView& list, const BusyState& window) {
  if (window.IsBusy()) return;
  if (list.rows().RowCount() == 0) return;
  const int selected = list.SelectedRow();
  if (selected == 0) return;
  const ListHistory::Step step(list.rows().history(), QStringLiteral("Remove"));
  list.rows().RemoveRow(selected);
  // The row that took the removed one's place (or the new last row) is current and selected,
  // so the arrow keys and another Delete go on from here.
  const int count = list.rows().RowCount();
  // Example: with 5 rows, removing row 5 leaves 4 and min(5, 4) selects the new last row; removing
  // row 2 selects the row that moved up into place 2.
  if (count > 0) list.SelectRow(std::min(selected, count));
}

void ClearList(FileListView& list, const BusyState& window, ErrorReportSink& report) {
  ErrorTrap trap(report, procedure::kPushButton6Click);
  if (trap.Test(100, [&] { return window.IsBusy(); })) return;
  const ListHistory::Step step(list.rows().history(), QStringLiteral("Clear List"));
  trap.Run(102, [&] { list.rows().Clear(); });
}

std::vector<int> NaturalRowOrder(const std::vector<std::string>& rows) {
  std::vector<int> order = Identity(rows.size());
  // Sorting the indices rather than the texts yields the order; stable_sort keeps rows that
  // compare equal in their first order.
  std::stable_sort(order.begin(), order.end(), [&rows](int a, int b) {
    return NaturallyBefore(rows[static_cast<std::size_t>(a)], rows[static_cast<std::size_t>(b)]);
  });
  return order;
}

std::vector<int> ReversedRowOrder(const std::vector<std::string>& rows) {
  std::vector<int> order = Identity(rows.size());
  // Example: 3 rows give {2, 1, 0}.
  std::reverse(order.begin(), order.end());
  return order;
}

std::vector<int> FirstOfEqualRows(const std::vector<std::string>& rows) {
  std::vector<int> order;
  // The views point into `rows`, which outlives the set. Comparison is exact, byte for byte: {"a",
  // "b", "a"} gives {0, 1}.
  std::unordered_set<std::string_view> seen;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (seen.insert(rows[i]).second) order.push_back(static_cast<int>(i));
  }
  return order;
}

std::vector<int> RowsStillPresent(const std::vector<std::string>& rows) {
  std::vector<int> order;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // One stat call is made per row, so a long list costs that many file system lookups.
    if (!IsFileGone(rows[i])) order.push_back(static_cast<int>(i));
  }
  return order;
}

bool IsFileGone(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link whose target is gone also reports ENOENT and counts as
  // gone; any other error, such as EACCES, keeps the row.
  if (::stat(path.c_str(), &info) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

void SortRowsByName(FileListView& list, const BusyState& window) {
  Rearrange(list, window, "Sort by Name", NaturalRowOrder);
}

void ReverseRowOrder(FileListView& list, const BusyState& window) {
  Rearrange(list, window, "Reverse Order", ReversedRowOrder);
}

void RemoveDuplicateRows(FileListView& list, const BusyState& window) {
  Rearrange(list, window, "Remove Duplicates", FirstOfEqualRows);
}

void RemoveMissingFileRows(FileListView& list, const BusyState& window) {
  Rearrange(list, window, "Remove Missing Files", RowsStillPresent);
}

void UndoListChange(FileListView& list) { ShowRow(list, list.rows().history().Undo()); }

void RedoListChange(FileListView& list) { ShowRow(list, list.rows().history().Redo()); }

}  // namespace weftline
