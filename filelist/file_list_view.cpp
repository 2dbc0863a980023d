#include "filelist/file_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include "common/failure.h"

namespace weftline {

namespace {

// The drag pointer read from `path`, or nothing when it is no readable image. Only a regular
// file is opened: a FIFO of that name would wait for a writer.
std::optional<QCursor> LoadDragImage(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
  QImageReader reader(path);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return QCursor(QPixmap::fromImage(image));
}

}  // namespace

FileListView::FileListView(QWidget* parent)
    : QTreeView(parent), model_(this), drag_(*this, model_) {
  setModel(&model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  // Every row is one line of text: lets the view skip measuring 100,000 rows.
  setUniformRowHeights(true);
  // One selected row, no rubber band: a held button drags that row (see RowDrag).
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows move by RowDrag, never by the view's own item drag. Drops stay accepted.
  setDragEnabled(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setAllColumnsShowFocus(true);
  // A column dragged wider than the list makes the list scroll sideways.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setSectionsMovable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A path too long for its row keeps its file name in view: it is shortened in the middle
  // (its tooltip shows it whole).
  setTextElideMode(Qt::ElideMiddle);
  connect(header(), &QHeaderView::sectionResized, this,
          [this](int, int, int new_size) { OnSectionResized(new_size); });
  // A current row without a selection shows a focus outline that Delete and the move commands
  // ignore: the current row is always the selected one.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { SelectCurrentRow(); });
  // A selection emptied while a row stays current (a Ctrl+click on the selected row) is
  // looked at once the change is complete: clearing the selection model empties the selection
  // first and the current row after it.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!selectionModel()->hasSelection()) {
      QMetaObject::invokeMethod(
          this, [this] { SelectCurrentRow(); }, Qt::QueuedConnection);
    }
  });
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { SelectCurrentRow(); });
  connect(&model_, &QAbstractItemModel::rowsMoved, this, [this] { SelectCurrentRow(); });
  connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] { SelectCurrentRow(); });
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { SelectCurrentRow(); });

  // Moves without a button count too: they reset the window's pointer.
  viewport()->setMouseTracking(true);
  for (QWidget* part : {header()->viewport(), static_cast<QWidget*>(verticalScrollBar()),
                        static_cast<QWidget*>(horizontalScrollBar())}) {
    part->setMouseTracking(true);
    part->installEventFilter(this);
  }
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

void FileListView::OnRowPressed() {
  // Read anew at every click, so a replaced image shows without a restart.
  if (std::optional<QCursor> image = LoadDragImage(drag_pointer_file_)) {
    drag_image_ = std::move(image);
    SetMousePointer(kPointerDragImage);
  }
  drag_.RowPressed();
}

void FileListView::OnButtonPressed() { drag_.ButtonPressed(); }

void FileListView::OnPointerMoved(const QPoint& point) {
  ResetWindowPointer();
  drag_.PointerMoved(point);
}

void FileListView::OnButtonReleased() {
  SetMousePointer(kPointerArrow);
  drag_.ButtonReleased();
}

void FileListView::OnButtonReleasedAt(const QPoint& point) {
  // Let go beyond the list, the row is not put at its end but goes back: the list is the
  // only place a row can be dropped.
  if (!rect().contains(viewport()->mapTo(this, point))) drag_.Cancel();
  OnButtonReleased();
}

void FileListView::SelectCurrentRow() {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || selectionModel()->isRowSelected(current.row())) return;
  selectionModel()->select(current,
                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileListView::SetMousePointer(int value) {
  mouse_pointer_ = value;
  if (value == kPointerArrow) {
    setCursor(Qt::ArrowCursor);
  } else if (value == kPointerDragImage && drag_image_) {
    setCursor(*drag_image_);
  } else {
    unsetCursor();
  }
}

void FileListView::ResetWindowPointer() {
  if (reset_window_pointer_) reset_window_pointer_();
}

bool FileListView::event(QEvent* event) {
  // During a row drag Esc is the list's, not Stop's.
  if (event->type() == QEvent::ShortcutOverride && drag_.IsDraggingRow() &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return QTreeView::event(event);
}

void FileListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && drag_.IsDraggingRow()) {
    event->accept();
    drag_.Cancel();
    return;
  }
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

void FileListView::mousePressEvent(QMouseEvent* event) {
  // The view selects the pressed row first: the click records the row selected then.
  QTreeView::mousePressEvent(event);
  if (HitTest(event->position().toPoint()) != 0) {
    OnRowPressed();
  } else {
    drag_.PressedOutsideRows();
  }
  OnButtonPressed();
}

void FileListView::mouseMoveEvent(QMouseEvent* event) {
  // With a button held the view would select rows and scroll on its own; the drag does both.
  if (event->buttons() == Qt::NoButton) QTreeView::mouseMoveEvent(event);
  OnPointerMoved(event->position().toPoint());
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
  // After Esc the row is back where it was, selected: the release selects no other row.
  const int kept = drag_.cancelled() ? SelectedRow() : 0;
  QTreeView::mouseReleaseEvent(event);
  if (kept != 0 && kept <= model_.RowCount()) SelectRow(kept);
  OnButtonReleasedAt(event->position().toPoint());
}

void FileListView::SetColumnWidth(int pixels) {
  column_width_ = pixels;
  FitColumn();
}

void FileListView::SetReferenceWidth(int pixels) {
  reference_width_ = pixels;
  FitColumn();
}

int FileListView::Growth() const { return reference_width_ > 0 ? width() - reference_width_ : 0; }

void FileListView::FitColumn() {
  if (column_width_ <= 0 || header()->count() == 0) return;
  const int fitted = std::max(viewport()->width(), column_width_ + Growth());
  if (header()->sectionSize(0) == fitted) return;
  fitting_column_ = true;
  header()->resizeSection(0, fitted);
  fitting_column_ = false;
}

void FileListView::OnSectionResized(int new_size) {
  if (fitting_column_) return;
  column_width_ = std::max(1, new_size - Growth());
  emit columnWidthChosen(column_width_);
  // Dragged narrower than the list, the column still fills it.
  FitColumn();
}

void FileListView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  FitColumn();
}

void FileListView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  // Reached by the keyboard (Tab, Shift+Tab, a shortcut), the list selects its current row
  // (the first when it has none), so that Delete and the move keys act at once. A click selects
  // the row it hits itself, and a command that hands the list the focus chooses its own row.
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
      reason != Qt::ShortcutFocusReason) {
    return;
  }
  if (model_.RowCount() == 0 || !selectionModel()->selectedRows().isEmpty()) return;
  const QModelIndex current = currentIndex();
  SelectRow(current.isValid() ? current.row() + 1 : 1);
}

bool FileListView::IsShownWhole(const QModelIndex& index) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  option.text = index.data(Qt::DisplayRole).toString();
  option.features |= QStyleOptionViewItem::HasDisplay;
  const QRect text_area = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
  // The style draws the text inside a margin at either side of that area.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
  const int advance = option.fontMetrics.horizontalAdvance(option.text);
  if (advance > text_area.width() - 2 * margin) return false;
  // A column wider than the list, or scrolled sideways, hides a part of the text.
  const int left = text_area.left() + margin;
  return left >= 0 && left + advance <= viewport()->width();
}

bool FileListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize) {
    // The vertical scroll bar came or went: the visible width changed, the list's did not.
    const bool handled = QTreeView::viewportEvent(event);
    FitColumn();
    return handled;
  }
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    // A row not shown whole shows its whole path; elsewhere the list's own hint shows.
    if (index.isValid() && !IsShownWhole(index)) {
      QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                         visualRect(index));
      return true;
    }
  }
  return QTreeView::viewportEvent(event);
}

void FileListView::SetContextMenuActions(QList<QAction*> actions) {
  context_actions_ = std::move(actions);
  delete context_menu_;
  context_menu_ = nullptr;
}

void FileListView::contextMenuEvent(QContextMenuEvent* event) {
  // The menu takes the button's release: the gesture that the press began ends here, or a
  // later move without a button would still trade rows.
  OnButtonReleased();
  if (context_actions_.isEmpty()) {
    event->ignore();
    return;
  }
  if (context_menu_ == nullptr) {
    context_menu_ = new QMenu(this);
    context_menu_->setObjectName(QStringLiteral("ListContextMenu"));
    // The menu reads like the menu bar's menus, not in the list's bold face.
    QFont plain = QApplication::font(context_menu_);
    plain.setResolveMask(QFont::AllPropertiesResolved);
    context_menu_->setFont(plain);
    for (QAction* action : context_actions_) {
      if (action == nullptr) {
        context_menu_->addSeparator();
      } else {
        context_menu_->addAction(action);
      }
    }
  }
  event->accept();
  context_menu_->popup(event->globalPos());
}

bool FileListView::eventFilter(QObject* watched, QEvent* event) {
  // The header and the scroll bars are part of the list for the window's pointer.
  if (event->type() == QEvent::MouseMove) ResetWindowPointer();
  return QTreeView::eventFilter(watched, event);
}

}  // namespace weftline
