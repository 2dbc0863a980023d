#include "filelist/file_list_view.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "common/failure.h"

namespace weftline {

FileListView::FileListView(QWidget* parent) : QTreeView(parent), model_(this) {
  setModel(&model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  // Every row is one line of text: lets the view skip measuring 100,000 rows.
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setAllColumnsShowFocus(true);
  // A column dragged wider than the list makes the list scroll sideways.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setSectionsMovable(false);
}

int FileListView::SelectedRow() const {
  const QModelIndexList selected = selectionModel()->selectedRows();
  return selected.isEmpty() ? 0 : selected.first().row() + 1;
}

void FileListView::SelectRow(int row) {
  if (row < 1 || row > model_.RowCount()) throw Failure("Index out of bounds");
  const QModelIndex index = model_.index(row - 1);
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileListView::EnsureVisible(int row) {
  if (row < 1 || row > model_.RowCount()) throw Failure("Index out of bounds");
  scrollTo(model_.index(row - 1), QAbstractItemView::EnsureVisible);
}

int FileListView::HitTest(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  return index.isValid() ? index.row() + 1 : 0;
}

void FileListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    event->accept();
    emit deleteKeyPressed();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  emit listDoubleClicked();
}

}  // namespace weftline
