#include "filelist/file_list_model.h"

#include "common/failure.h"

namespace weftline {

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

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
}

void FileListModel::AppendRows(const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  const int n = RowCount();
  beginInsertRows(QModelIndex(), n, n + static_cast<int>(texts.size()) - 1);
  rows_.insert(rows_.end(), texts.begin(), texts.end());
  endInsertRows();
}

void FileListModel::InsertRow(int row, std::string_view text) {
  CheckRow(row, RowCount() + 1);
  beginInsertRows(QModelIndex(), row - 1, row - 1);
  rows_.emplace(rows_.begin() + (row - 1), text);
  endInsertRows();
}

void FileListModel::RemoveRow(int row) {
  CheckRow(row, RowCount());
  beginRemoveRows(QModelIndex(), row - 1, row - 1);
  rows_.erase(rows_.begin() + (row - 1));
  endRemoveRows();
}

void FileListModel::SetRowText(int row, std::string_view text) {
  CheckRow(row, RowCount());
  rows_[static_cast<std::size_t>(row - 1)] = std::string(text);
  const QModelIndex changed = index(row - 1);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void FileListModel::Clear() {
  beginResetModel();
  rows_.clear();
  rows_.shrink_to_fit();
  endResetModel();
}

void FileListModel::SetHeaderText(const QString& text) {
  header_text_ = text;
  emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowCount();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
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
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace weftline
