#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTimer>
#include <functional>

class QAbstractItemView;

namespace weftline {

class FileListModel;

// Dragging a row inside the list. While a button is held over the list, the dragged row moves
// to each row the pointer reaches and every row it passes shifts one place, so the order the
// drag leaves is the same however fast the pointer went: the old order with the dragged row
// taken out and put in where it was let go. Held on or beyond the list's top or bottom edge, the
// pointer keeps the list scrolling, the row travelling with it. One gesture is one step of the
// list's history; a cancelled one puts the row back and leaves no step.
class RowDrag {
 public:
  // How long the row waits at each step of the scrolling, one row a step: about 8 rows a second
  // where the edge zone begins, 2 ms less for every pixel further out, down to 50 rows a second
  // some 35 pixels beyond the list, quick enough to cross a list of thousands and slow enough to
  // stop on a row near the edge.
  static constexpr int kSlowestScrollMs = 120;
  static constexpr int kScrollMsPerPixel = 2;
  static constexpr int kFastestScrollMs = 20;

  // Drags the rows of `rows` shown in `list`.
  RowDrag(QAbstractItemView& list, FileListModel& rows);
  ~RowDrag();
  RowDrag(const RowDrag&) = delete;
  RowDrag& operator=(const RowDrag&) = delete;

  // A press on a row: the dragged row becomes the list's selected row (none if none is).
  void RowPressed();
  // A press outside every row: no row is dragged until the next press on a row, so a gesture
  // that starts on empty space never moves a row clicked earlier.
  void PressedOutsideRows() { dragged_ = QPersistentModelIndex(); }
  // Any button pressed or released over the list starts or ends the gesture.
  void ButtonPressed() {
    active_ = true;
    cancelled_ = false;
  }
  void ButtonReleased();
  // A pointer move to `point` (the list's viewport coordinates): moves the dragged row to the
  // row there, selects it, and starts or stops the scrolling at the edges. Moves nothing
  // outside a gesture, over empty space or without a dragged row (also when it was removed
  // meanwhile).
  void PointerMoved(const QPoint& point);

  // Cancels the gesture: the dragged row goes back to where it was and the history keeps no
  // step of it; moves until the button is released move nothing.
  void Cancel();

  bool active() const { return active_; }
  // True from a Cancel to the next press.
  bool cancelled() const { return cancelled_; }
  // True while a gesture is under way with a row to drag.
  bool IsDraggingRow() const { return active_ && DraggedRow() != 0; }
  // The number of the dragged row; 0 when there is none or it has been removed.
  int DraggedRow() const { return dragged_.isValid() ? dragged_.row() + 1 : 0; }
  // The pause between two steps of the scrolling, in milliseconds; 0 while it does not scroll.
  int ScrollInterval() const { return scroll_timer_.isActive() ? scroll_timer_.interval() : 0; }
  // One step of the scrolling, as its timer runs it.
  void ScrollStep();

  // Where the pointer is on the screen (QCursor::pos by default); the scrolling measures it
  // against the list's place on the screen.
  void SetScreenPointerSource(std::function<QPoint()> source) {
    screen_pointer_ = std::move(source);
  }

 private:
  // Moves the dragged row to row `to`, as part of the gesture's step, and selects it.
  void MoveDraggedRowTo(int to);
  // The row at `point` of the list's viewport, counted from 1; 0 over empty space.
  int RowAt(const QPoint& point) const;
  // Scrolls the list so that row `row` is shown.
  void ShowRow(int row);
  // -1 when the pointer is on or above the top edge, 1 on or below the bottom edge, else 0;
  // `depth` is then how many pixels into the edge zone or beyond it.
  int EdgeOfPointer(int& depth) const;
  void UpdateScrolling();
  void EndStep();

  QAbstractItemView& list_;
  FileListModel& rows_;
  bool active_ = false;
  // Follows its row as rows come, go and move, and lapses when the row itself is removed.
  QPersistentModelIndex dragged_;
  std::function<QPoint()> screen_pointer_;
  QTimer scroll_timer_;
  // True while the gesture's step of the history is open.
  bool in_step_ = false;
  // Where the dragged row was when the gesture first moved it, counted from 1.
  int origin_ = 0;
  bool cancelled_ = false;
};

}  // namespace weftline
