#include "filelist/row_drag.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QItemSelectionModel>
#include <algorithm>

#include "filelist/file_list_model.h"

namespace weftline {

RowDrag::RowDrag(QAbstractItemView& list, FileListModel& rows)
    : list_(list), rows_(rows), screen_pointer_([] { return QCursor::pos(); }) {
  QObject::connect(&scroll_timer_, &QTimer::timeout, &scroll_timer_, [this] { ScrollStep(); });
}

RowDrag::~RowDrag() { EndStep(); }

int RowDrag::RowAt(const QPoint& point) const {
  const QModelIndex index = list_.indexAt(point);
  return index.isValid() ? index.row() + 1 : 0;
}

void RowDrag::RowPressed() {
  const QModelIndexList selected = list_.selectionModel()->selectedRows();
  dragged_ = selected.isEmpty() ? QPersistentModelIndex() : QPersistentModelIndex(selected.first());
}

void RowDrag::ButtonReleased() {
  active_ = false;
  scroll_timer_.stop();
  EndStep();
}

void RowDrag::Cancel() {
  const int dragged = DraggedRow();
  if (in_step_ && dragged != 0 && origin_ >= 1 && origin_ <= rows_.RowCount()) {
    // The move back joins the gesture's own moves into none, so the step is forgotten.
    MoveDraggedRowTo(origin_);
    ShowRow(origin_);
  }
  dragged_ = QPersistentModelIndex();
  cancelled_ = true;
  ButtonReleased();
}

void RowDrag::EndStep() {
  if (!in_step_) return;
  in_step_ = false;
  rows_.history().EndStep();
}

void RowDrag::MoveDraggedRowTo(int to) {
  const int dragged = DraggedRow();
  if (dragged == 0 || to == dragged) return;
  if (!in_step_) {
    rows_.history().BeginStep(QStringLiteral("Drag"));
    in_step_ = true;
    origin_ = dragged;
  }
  rows_.MoveRow(dragged, to);
  // The persistent index has followed the row to its new place.
  list_.selectionModel()->setCurrentIndex(
      rows_.index(to - 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void RowDrag::ShowRow(int row) {
  list_.scrollTo(rows_.index(row - 1), QAbstractItemView::EnsureVisible);
}

void RowDrag::PointerMoved(const QPoint& point) {
  if (!active_) return;
  const int under = RowAt(point);
  if (under != 0) MoveDraggedRowTo(under);
  UpdateScrolling();
}

int RowDrag::EdgeOfPointer(int& depth) const {
  // The pointer is read anew rather than taken from the last move: it may rest beyond the
  // list, where no move comes.
  const int y = list_.viewport()->mapFromGlobal(screen_pointer_()).y();
  const int margin = list_.autoScrollMargin();
  const int height = list_.viewport()->height();
  if (y < margin) {
    depth = margin - y;
    return -1;
  }
  if (y >= height - margin) {
    depth = y - (height - margin) + 1;
    return 1;
  }
  depth = 0;
  return 0;
}

void RowDrag::UpdateScrolling() {
  int depth = 0;
  if (!active_ || DraggedRow() == 0 || EdgeOfPointer(depth) == 0) {
    scroll_timer_.stop();
    return;
  }
  const int interval =
      std::max(kFastestScrollMs, kSlowestScrollMs - kScrollMsPerPixel * (depth - 1));
  if (scroll_timer_.isActive() && scroll_timer_.interval() == interval) return;
  scroll_timer_.start(interval);
}

void RowDrag::ScrollStep() {
  int depth = 0;
  const int edge = EdgeOfPointer(depth);
  const int dragged = DraggedRow();
  const int rows = rows_.RowCount();
  if (!active_ || dragged == 0 || edge == 0 || rows == 0) {
    scroll_timer_.stop();
    return;
  }
  // The dragged row first goes to the last row wholly shown at that edge, then one row beyond
  // it a step, the list scrolling it into view.
  const int height = list_.viewport()->height();
  const auto rect_of = [&](int row) { return list_.visualRect(rows_.index(row - 1)); };
  int target = 0;
  if (edge < 0) {
    int first_shown = RowAt(QPoint(1, 0));
    if (first_shown == 0) first_shown = 1;
    if (rect_of(first_shown).top() < 0 && first_shown < rows) ++first_shown;
    target = dragged > first_shown ? first_shown : std::max(1, dragged - 1);
  } else {
    int last_shown = RowAt(QPoint(1, height - 1));
    if (last_shown == 0) last_shown = rows;
    if (rect_of(last_shown).bottom() > height - 1 && last_shown > 1) --last_shown;
    target = dragged < last_shown ? last_shown : std::min(rows, dragged + 1);
  }
  if (target == dragged) {
    // At the list's end: nothing more to scroll until the pointer moves.
    scroll_timer_.stop();
    ShowRow(target);
    return;
  }
  MoveDraggedRowTo(target);
  ShowRow(target);
  UpdateScrolling();
}

}  // namespace weftline
