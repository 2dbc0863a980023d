#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <functional>

namespace weftline {

class FileListView;

// Dragging a row inside the list. While a button is held over the list, the dragged row trades
// texts with each row the pointer reaches: a slow drag carries the path along and shifts every
// row it passes one place back, a jump exchanges the two rows and leaves the rows between.
class RowDrag {
 public:
  // The edge zones of a drag, in pixels from the list's own top and bottom (its frame and
  // header included), so that a drag scrolls alike wherever the window stands. With the pointer
  // fewer than kScrollUpAbove pixels below the list's top, an exchange also scrolls the row
  // above into view; fewer than kScrollDownBelow pixels above its bottom, the row below. Tuned
  // on the window's list of 169 pixels: a third at each edge scrolls, the middle 60 do not.
  static constexpr int kScrollUpAbove = 55;
  static constexpr int kScrollDownBelow = 55;

  explicit RowDrag(FileListView& list);

  // A press on a row: the dragged row becomes the list's selected row (none if none is).
  void RowPressed();
  // A press outside every row: no row is dragged until the next press on a row, so a gesture
  // that starts on empty space never moves a row clicked earlier.
  void PressedOutsideRows() { dragged_ = QPersistentModelIndex(); }
  // Any button pressed or released over the list starts or ends the gesture.
  void ButtonPressed() { active_ = true; }
  void ButtonReleased() { active_ = false; }
  // A pointer move to `point` (the list's viewport coordinates): exchanges, selects and
  // scrolls as described above. Does nothing outside a gesture, over empty space, without a
  // dragged row (also when it was removed meanwhile), or when both texts are equal.
  void PointerMoved(const QPoint& point);

  bool active() const { return active_; }
  // The number of the dragged row; 0 when there is none or it has been removed.
  int DraggedRow() const { return dragged_.isValid() ? dragged_.row() + 1 : 0; }

  // Where the pointer is on the screen (QCursor::pos by default); the drag measures it against
  // the list's place on the screen.
  void SetScreenPointerSource(std::function<QPoint()> source) {
    screen_pointer_ = std::move(source);
  }

 private:
  void ScrollNeighbourIntoView(int row);

  FileListView& list_;
  bool active_ = false;
  // Follows its row when rows above it come and go, and lapses when the row itself is removed.
  QPersistentModelIndex dragged_;
  std::function<QPoint()> screen_pointer_;
};

}  // namespace weftline
