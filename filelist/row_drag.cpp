#include "filelist/row_drag.h"

#include <QCursor>
#include <string>

#include "filelist/file_list_view.h"

namespace weftline {

RowDrag::RowDrag(FileListView& list)
    : list_(list), screen_pointer_([] { return QCursor::pos(); }) {}

void RowDrag::RowPressed() {
  const int selected = list_.SelectedRow();
  dragged_ = selected == 0 ? QPersistentModelIndex()
                           : QPersistentModelIndex(list_.rows().index(selected - 1));
}

void RowDrag::PointerMoved(const QPoint& point) {
  if (!active_) return;
  const int under = list_.HitTest(point);
  const int dragged = DraggedRow();
  if (under == 0 || dragged == 0) return;
  FileListModel& rows = list_.rows();
  const std::string kept = rows.RowText(dragged);
  std::string reached = rows.RowText(under);
  // Also true when the pointer is still over the dragged row itself.
  if (kept == reached) return;
  rows.SetRowText(dragged, reached);
  rows.SetRowText(under, kept);
  list_.SelectRow(under);
  dragged_ = QPersistentModelIndex(rows.index(under - 1));
  ScrollNeighbourIntoView(under);
}

void RowDrag::ScrollNeighbourIntoView(int row) {
  // The pointer is read anew rather than taken from the move, as it may have gone on since.
  const int y = list_.mapFromGlobal(screen_pointer_()).y();
  if (y < kScrollUpAbove) {
    if (row > 1) list_.EnsureVisible(row - 1);
  } else if (y > list_.height() - kScrollDownBelow) {
    if (row < list_.rows().RowCount()) list_.EnsureVisible(row + 1);
  }
}

}  // namespace weftline
