#include "filelist/list_drop.h"

#include <QAbstractItemView>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "common/paths.h"
#include "folders/folder_import.h"

namespace weftline {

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

ListDrop::ListDrop(QAbstractItemView& list, RowSink& rows, EventPump& pump,
                   ErrorReportSink& reports)
    : QObject(&list), rows_(rows), pump_(pump), reports_(reports) {
  // The view's own drop handling never sees these events: this filter takes them first.
  list.viewport()->setAcceptDrops(true);
  list.viewport()->installEventFilter(this);
}

void ListDrop::AnswerDrag(QDragMoveEvent& event) {
  if (DroppedPaths(event.mimeData()).empty()) {
    event.setDropAction(Qt::IgnoreAction);
    event.ignore();
    return;
  }
  event.acceptProposedAction();
}

void ListDrop::AddDroppedPaths(const QMimeData* data) {
  // The paths are taken once, before the walk lets other events run.
  AddPaths(DroppedPaths(data));
}

void ListDrop::AddPaths(const std::vector<std::string>& paths) {
  // A folder that cannot be walked or a file that cannot be opened is skipped silently; a
  // link out of a dropped folder, or a name that is no text, is counted for the status line.
  ImportNoteCounter notes;
  DropPaths(paths, "*.*", rows_, pump_, reports_, {}, &notes);
  emit importNote(QString::fromStdString(notes.Text()));
}

bool ListDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
      AnswerDrag(*static_cast<QDragMoveEvent*>(event));
      return true;
    case QEvent::DragLeave:
      return true;
    case QEvent::Drop: {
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
