#pragma once

#include <QCursor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTreeView>
#include <functional>
#include <optional>

#include "filelist/file_list_model.h"
#include "filelist/row_drag.h"

class QAction;
class QMenu;

namespace weftline {

// The list of input files (ListView1): a report-style view of one column over its own
// FileListModel. Rows are numbered from 1; 0 means "no row".
class FileListView : public QTreeView {
  Q_OBJECT

 public:
  // The list's own pointer: 0 the default, 1 the arrow, 99 the drag image.
  static constexpr int kPointerDefault = 0;
  static constexpr int kPointerArrow = 1;
  static constexpr int kPointerDragImage = 99;

  explicit FileListView(QWidget* parent = nullptr);

  FileListModel& rows() { return model_; }
  const FileListModel& rows() const { return model_; }

  // The selected row, or 0 when none is selected.
  int SelectedRow() const;
  // Makes row `row` the selected (and current) row.
  void SelectRow(int row);
  // Scrolls so that row `row` can be seen.
  void EnsureVisible(int row);
  // The row under `point` (in the list's viewport coordinates), or 0 over no row.
  int HitTest(const QPoint& point) const;

  // The main window's pointer, which a move over the list resets to its default unless it is
  // busy. `Pointer` offers SetUnlessBusy(int) and kDefault (the window's WindowPointer); it
  // must outlive the list, or be unset with nullptr first.
  template <class Pointer>
  void SetWindowPointer(Pointer* pointer) {
    if (pointer == nullptr) {
      reset_window_pointer_ = nullptr;
    } else {
      reset_window_pointer_ = [pointer] { pointer->SetUnlessBusy(Pointer::kDefault); };
    }
  }
  // The image file of the drag pointer (drag.ico beside the program), read at every press on
  // a row. Without a readable image the list keeps the pointer it has.
  void SetDragPointerFile(QString path) { drag_pointer_file_ = std::move(path); }
  // Where the pointer is on the screen during a drag (QCursor::pos by default).
  void SetScreenPointerSource(std::function<QPoint()> source) {
    drag_.SetScreenPointerSource(std::move(source));
  }

  // The column's width as chosen (at start-up or by dragging its divider), in pixels. The
  // column is that wide while the list is as wide as its reference width; a wider or narrower
  // list widens or narrows the column by as much, so a larger window shows more of each path
  // and a column dragged wider than the list stays as much wider. The column is never narrower
  // than the list's visible width: a path shortened in the middle keeps its file name in view.
  void SetColumnWidth(int pixels);
  int ColumnWidth() const { return column_width_; }
  // The list's width at which the column is exactly as chosen; 0 (the default) lets the
  // column keep its chosen width whatever the list's.
  void SetReferenceWidth(int pixels);

  // The commands of the list's right-click menu, in their order; a nullptr puts a separator.
  void SetContextMenuActions(QList<QAction*> actions);
  // The right-click menu; nullptr until it is first shown.
  QMenu* contextMenu() const { return context_menu_; }

  // The list's pointer value (kPointerDefault, kPointerArrow or kPointerDragImage).
  int MousePointer() const { return mouse_pointer_; }
  const RowDrag& drag() const { return drag_; }
  RowDrag& drag() { return drag_; }

  // The mouse on the list, run by the list's own mouse events. A press on a row is a row
  // click (it runs before the press); `point` is in the list's viewport coordinates.
  void OnRowPressed();
  void OnButtonPressed();
  void OnPointerMoved(const QPoint& point);
  void OnButtonReleased();
  // The button is released at `point` (the list's viewport coordinates): outside the list a row
  // drag is cancelled, the row going back where it was.
  void OnButtonReleasedAt(const QPoint& point);

 signals:
  // The Delete key was pressed, with any modifiers.
  void deleteKeyPressed();
  // The list was double-clicked anywhere.
  void listDoubleClicked();
  // The user dragged the column's divider: the column's chosen width is now `pixels`.
  void columnWidthChosen(int pixels);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void SetMousePointer(int value);
  void ResetWindowPointer();
  // Sets the column to the chosen width plus the list's growth over its reference width.
  void FitColumn();
  void OnSectionResized(int new_size);
  // How much wider than its reference width the list is (less than 0 when narrower).
  int Growth() const;
  // Whether row `index`'s text is shown whole: not shortened, and not cut by the list's edges.
  bool IsShownWhole(const QModelIndex& index) const;
  // Selects the current row when no row is selected.
  void SelectCurrentRow();

  FileListModel model_;
  RowDrag drag_;
  int mouse_pointer_ = kPointerDefault;
  std::optional<QCursor> drag_image_;
  QString drag_pointer_file_;
  std::function<void()> reset_window_pointer_;
  QList<QAction*> context_actions_;
  QMenu* context_menu_ = nullptr;
  int column_width_ = 0;
  int reference_width_ = 0;
  // Set while the list itself sizes the column, so that only the user's drags count as chosen.
  bool fitting_column_ = false;
};

}  // namespace weftline
