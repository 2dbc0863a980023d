#include "filelist/list_drop.h"

#include <QAbstractItemView>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "common/paths.h"
#include "filelist/file_list_model.h"
#include "folders/folder_import.h"
#include "folders/path_list.h"

namespace weftline {

namespace {

// The drop line: a bar in the selection's colour, which every skin keeps visible on the list.
class DropLine : public QWidget {
 public:
  explicit DropLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ListDropLine"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
  }
};

}  // namespace

std::vector<std::string> DroppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    // Links to other places (a web page, a remote share) are no file of this machine.
    if (!url.isLocalFile()) continue;
    std::string path = WithoutTrailingSeparators(url.toLocalFile().toStdString());
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

ListDrop::ListDrop(QAbstractItemView& list, FileListModel& rows, EventPump& pump,
                   ErrorReportSink& reports)
    : QObject(&list),
      list_(list),
      drop_line_(new DropLine(list.viewport())),
      rows_(rows),
      pump_(pump),
      reports_(reports) {
  // The view's own drop handling never sees these events: this filter takes them first.
  list.viewport()->setAcceptDrops(true);
  list.viewport()->installEventFilter(this);
}

void ListDrop::AnswerDrag(QDragMoveEvent& event) {
  if (DroppedPaths(event.mimeData()).empty()) {
    event.setDropAction(Qt::IgnoreAction);
    event.ignore();
    drop_line_->hide();
    return;
  }
  event.acceptProposedAction();
  ShowDropLine();
}

void ListDrop::ShowDropLine() {
  const QWidget& viewport = *list_.viewport();
  // Thick enough to see at a glance, thin enough to sit between two rows.
  const int thickness = std::max(2, viewport.fontMetrics().height() / 8);
  int top = 0;
  if (const int count = rows_.RowCount(); count > 0) {
    top = list_.visualRect(rows_.index(count - 1)).bottom() + 1;
  }
  top = std::clamp(top, 0, std::max(0, viewport.height() - thickness));
  drop_line_->setGeometry(0, top, viewport.width(), thickness);
  drop_line_->show();
  drop_line_->raise();
}

void ListDrop::AddDroppedPaths(const QMimeData* data) {
  // The paths are taken once, before the walk lets other events run.
  const std::vector<std::string> paths = DroppedPaths(data);
  if (paths.empty()) return;
  const ListHistory::Step step(rows_.history(), QStringLiteral("Drop"));
  const int before = rows_.RowCount();
  bool stopped = false;
  {
    // Held around the walk, so that a stop asked for during it is still known after it.
    const RunningWork running(pump_);
    AddPaths(paths);
    stopped = pump_.StopRequested();
  }
  // Rows may also have gone meanwhile (the walk lets other events run): only a drop that
  // found nothing at all gets the note. A saved list says for itself why it added nothing.
  const bool lists = std::any_of(paths.begin(), paths.end(),
                                 [this](const std::string& path) { return IsListFile(path); });
  if (!stopped && !lists && rows_.RowCount() == before && note_) {
    note_(QString::fromLatin1(kEmptyDropNote));
  }
}

void ListDrop::AddPaths(const std::vector<std::string>& paths) {
  // A folder that cannot be walked or a file that cannot be opened is skipped silently; a
  // link out of a dropped folder, or a name that is no text, is counted for the status line.
  ImportNoteCounter notes;
  // The paths between two saved lists go to the walk together.
  std::vector<std::string> pending;
  const auto walk_pending = [&] {
    if (!pending.empty()) DropPaths(pending, "*.*", rows_, pump_, reports_, {}, &notes);
    pending.clear();
  };
  for (const std::string& path : paths) {
    if (!IsListFile(path)) {
      pending.push_back(path);
      continue;
    }
    walk_pending();
    if (pump_.StopRequested()) break;
    // A list's rows are the paths it holds, missing files included, as Open List takes them.
    if (const auto rows = read_list_(path)) rows_.AppendRows(*rows);
  }
  walk_pending();
  emit importNote(QString::fromStdString(notes.Text()));
}

bool ListDrop::IsListFile(const std::string& path) const {
  return read_list_ && HasPathListExtension(path) && !FolderExists(path);
}

bool ListDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
      AnswerDrag(*static_cast<QDragMoveEvent*>(event));
      return true;
    case QEvent::DragLeave:
      drop_line_->hide();
      return true;
    case QEvent::Drop: {
      drop_line_->hide();
      auto* drop = static_cast<QDropEvent*>(event);
      if (DroppedPaths(drop->mimeData()).empty()) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      AddDroppedPaths(drop->mimeData());
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace weftline
