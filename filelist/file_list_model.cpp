/*
 * Keeps the file list's path texts in one vector and shows them to Qt views as a one-column list
 * model. The public methods take rows counted from 1 and check them before anything changes, so a
 * throw leaves the list and the views as they were. They then hand the work to private helpers
 * counted from 0, which make the change and send the view signals, and afterwards record the
 * change in history_. ListHistory, a friend, calls the same helpers to undo or redo, which is why
 * those helpers record nothing.
 */
#include "filelist/file_list_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "common/failure.h"

namespace weftline {

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

// `last` is the highest row allowed: RowCount() for an existing row, one more where a row may go
// after the last one.
void FileListModel::CheckRow(int row, int last) const {
  if (row < 1 || row > last) throw Failure("Index out of bounds");
}

std::string FileListModel::RowText(int row) const {
  CheckRow(row, RowCount());
  return rows_[static_cast<std::size_t>(row - 1)];
}

void FileListModel::AppendRow(std::string_view text) {
  const int n = RowCount();
  beginInsertRows(QModelIndex(), n, n);
  rows_.emplace_back(text);
  endInsertRows();
  // An insertion is recorded as its run alone (start from 0, count), since the texts stay in the
  // list; removals below hand over the texts they took out.
  history_.Record(RowsChange{{{n, 1}}, {}, true});
}

void FileListModel::AppendRows(const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  const int n = RowCount();
  const int count = static_cast<int>(texts.size());
  beginInsertRows(QModelIndex(), n, n + count - 1);
  rows_.insert(rows_.end(), texts.begin(), texts.end());
  endInsertRows();
  history_.Record(RowsChange{{{n, count}}, {}, true});
}

void FileListModel::AppendRows(std::vector<std::string>&& texts) {
  if (texts.empty()) return;
  const int n = RowCount();
  const int count = static_cast<int>(texts.size());
  beginInsertRows(QModelIndex(), n, n + count - 1);
  // An empty list takes over the vector's buffer whole; otherwise the strings are moved in one by
  // one.
  if (rows_.empty()) {
    rows_ = std::move(texts);
  } else {
    rows_.insert(rows_.end(), std::make_move_iterator(texts.begin()),
                 std::make_move_iterator(texts.end()));
  }
  endInsertRows();
  history_.Record(RowsChange{{{n, count}}, {}, true});
}

void FileListModel::InsertRow(int row, std::string_view text) {
  // RowCount()+1 lets the new row go after the last one.
  CheckRow(row, RowCount() + 1);
  InsertRuns({{row - 1, 1}}, {std::string(text)});
  history_.Record(RowsChange{{{row - 1, 1}}, {}, true});
}

void FileListModel::RemoveRow(int row) {
  CheckRow(row, RowCount());
  std::vector<std::string> texts = ExtractRuns({{row - 1, 1}});
  history_.Record(RowsChange{{{row - 1, 1}}, std::move(texts), false});
}

void FileListModel::SetRowText(int row, std::string_view text) {
  CheckRow(row, RowCount());
  std::string old = ReplaceText(row - 1, std::string(text));
  history_.Record(TextChange{row - 1, std::move(old)});
}

void FileListModel::Clear() {
  if (rows_.empty()) return;
  const int n = RowCount();
  beginResetModel();
  // The rows go to the history as they are, not copied.
  std::vector<std::string> texts = std::move(rows_);
  // A moved-from vector is valid but not guaranteed empty; assigning {} makes it so.
  rows_ = {};
  endResetModel();
  history_.Record(RowsChange{{{0, n}}, std::move(texts), false});
}

void FileListModel::MoveRow(int from, int to) {
  CheckRow(from, RowCount());
  CheckRow(to, RowCount());
  // Moving a row onto itself changes nothing and records nothing.
  if (from == to) return;
  MoveOne(from - 1, to - 1);
  history_.Record(MoveChange{from - 1, to - 1});
}

void FileListModel::KeepRows(const std::vector<int>& order) {
  const int n = RowCount();
  const std::size_t size = order.size();
  // A list of the same size is a full reordering; a duplicate or out-of-range number throws before
  // any row moves.
  if (size == rows_.size()) {
    std::vector<bool> seen(size);
    bool reversed = true;
    bool same = true;
    for (std::size_t i = 0; i < size; ++i) {
      const int old = order[i];
      if (old < 0 || old >= n || seen[static_cast<std::size_t>(old)]) {
        throw Failure("Invalid row order");
      }
      seen[static_cast<std::size_t>(old)] = true;
      reversed = reversed && old == n - 1 - static_cast<int>(i);
      same = same && old == static_cast<int>(i);
    }
    // The identity order, e.g. {0,1,2}, is no change and goes to no history; with 3 rows, {2,1,0}
    // passes old == n-1-i at every i and counts as reversed.
    if (same) return;
    // A reversal is kept as such, not as a number a row.
    if (reversed) {
      ApplyReverse();
      history_.Record(OrderChange{{}, true});
    } else {
      ApplyOrder(order);
      history_.Record(OrderChange{order, false});
    }
    return;
  }
  // The rows left out, as runs.
  std::vector<RowRun> runs;
  // `next` is the first old row not yet passed; each number must be at or above it, so the numbers
  // must rise strictly.
  int next = 0;
  auto leave_out = [&](int until) {
    if (until > next) runs.push_back({next, until - next});
  };
  // With 5 rows and order {1,3} the runs are {0,1}, {2,1} and, from leave_out(n), {4,1}, so rows
  // 0, 2 and 4 go. An empty order on a non-empty list removes every row as one run.
  for (const int old : order) {
    if (old < next || old >= n) throw Failure("Invalid row order");
    leave_out(old);
    next = old + 1;
  }
  leave_out(n);
  std::vector<std::string> texts = ExtractRuns(runs);
  history_.Record(RowsChange{std::move(runs), std::move(texts), false});
}

std::vector<std::string> FileListModel::ExtractRuns(const std::vector<RowRun>& runs) {
  std::vector<std::string> texts;
  if (runs.empty()) return texts;
  int from = 0;
  // Runs must be ascending, must not overlap, must hold at least one row and must lie inside the
  // list, all checked before the views are told anything.
  for (const RowRun& run : runs) {
    if (run.first < from || run.count < 1 || run.first + run.count > RowCount())
      throw Failure("Index out of bounds");
    from = run.first + run.count;
  }
  // A single run goes with a plain row-removal notice rather than a reset.
  if (runs.size() == 1) {
    const RowRun& run = runs.front();
    const auto first = rows_.begin() + run.first;
    beginRemoveRows(QModelIndex(), run.first, run.first + run.count - 1);
    texts.assign(std::make_move_iterator(first), std::make_move_iterator(first + run.count));
    rows_.erase(first, first + run.count);
    endRemoveRows();
    return texts;
  }
  // One pass over the whole list, and the views read it anew once rather than once a run.
  beginResetModel();
  std::vector<std::string> kept;
  kept.reserve(rows_.size());
  std::size_t r = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const int row = static_cast<int>(i);
    // `r` is the run being taken; once its last row is moved out, the next run's start is looked
    // for. Because the runs are ascending and apart, each row is tested against one run only.
    if (r < runs.size() && row >= runs[r].first) {
      texts.push_back(std::move(rows_[i]));
      if (row == runs[r].first + runs[r].count - 1) ++r;
    } else {
      kept.push_back(std::move(rows_[i]));
    }
  }
  rows_ = std::move(kept);
  endResetModel();
  return texts;
}

void FileListModel::InsertRuns(const std::vector<RowRun>& runs, std::vector<std::string> texts) {
  if (runs.empty()) return;
  int total = 0;
  int at = 0;  // where the run goes in the list as it is now
  for (const RowRun& run : runs) {
    // run.first is a place in the finished list; subtracting the rows of earlier runs gives its
    // place in the current list, which must not fall back or pass the end. For rows A,B,C and runs
    // {1,1},{3,2} those places are 1 and 2.
    if (run.count < 1 || run.first - total < at || run.first - total > RowCount())
      throw Failure("Index out of bounds");
    at = run.first - total;
    total += run.count;
  }
  // The texts must fill the runs exactly.
  if (static_cast<std::size_t>(total) != texts.size()) throw Failure("Index out of bounds");
  if (runs.size() == 1) {
    const RowRun& run = runs.front();
    beginInsertRows(QModelIndex(), run.first, run.first + run.count - 1);
    rows_.insert(rows_.begin() + run.first, std::make_move_iterator(texts.begin()),
                 std::make_move_iterator(texts.end()));
    endInsertRows();
    return;
  }
  beginResetModel();
  std::vector<std::string> merged;
  merged.reserve(rows_.size() + texts.size());
  std::size_t old = 0;
  std::size_t put = 0;
  for (const RowRun& run : runs) {
    while (static_cast<int>(merged.size()) < run.first) merged.push_back(std::move(rows_[old++]));
    for (int k = 0; k < run.count; ++k) merged.push_back(std::move(texts[put++]));
  }
  while (old < rows_.size()) merged.push_back(std::move(rows_[old++]));
  rows_ = std::move(merged);
  endResetModel();
}

void FileListModel::MoveOne(int from, int to) {
  // Qt names the row before which the moved row lands, counted before the move.
  beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
  const auto first = rows_.begin();
  // Moving down rotates [from, to] left by one, and moving up rotates [to, from] right by one. For
  // A,B,C with from 0 and to 2 this gives B,C,A, and Qt was told destination 3.
  if (from < to) {
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else {
    std::rotate(first + to, first + from, first + from + 1);
  }
  endMoveRows();
}

template <class NewRowOf>
void FileListModel::MovePersistentIndexes(NewRowOf new_row_of) {
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& old : from) to.append(index(new_row_of(old.row())));
  changePersistentIndexList(from, to);
}

void FileListModel::ApplyOrder(const std::vector<int>& order) {
  const std::size_t n = rows_.size();
  std::vector<int> new_row(n);
  // new_row inverts `order`: for order {2,0,1}, old row 2 becomes row 0, so new_row is {1,2,0}.
  for (std::size_t i = 0; i < n; ++i)
    new_row[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<std::string> reordered;
  reordered.reserve(n);
  for (const int old : order) reordered.push_back(std::move(rows_[static_cast<std::size_t>(old)]));
  rows_ = std::move(reordered);
  // Persistent indexes are moved between the two layout signals, so the selection and the current
  // row follow their texts.
  MovePersistentIndexes([&](int old) { return new_row[static_cast<std::size_t>(old)]; });
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::ApplyReverse() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::reverse(rows_.begin(), rows_.end());
  const int last = RowCount() - 1;
  MovePersistentIndexes([last](int old) { return last - old; });
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::string FileListModel::ReplaceText(int row, std::string text) {
  // std::exchange puts the new text in and hands back the old one for the history.
  std::string old = std::exchange(rows_[static_cast<std::size_t>(row)], std::move(text));
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
  return old;
}

void FileListModel::SetHeaderText(const QString& text) {
  header_text_ = text;
  emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  // Rows of a list model have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : RowCount();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  // The index is checked against the current size, so a stale index gets an empty value instead of
  // reading past the vector.
  if (!index.isValid() || index.row() >= RowCount() || index.column() != 0) return {};
  if (role == Qt::DisplayRole)
    return QString::fromUtf8(rows_[static_cast<std::size_t>(index.row())]);
  return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return header_text_;
  return QAbstractListModel::headerData(section, orientation, role);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // No ItemIsEditable: a view cannot edit a row's text in place.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace weftline
