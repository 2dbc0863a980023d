#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

class QAbstractItemView;
class QDragMoveEvent;
class QMimeData;
class QWidget;

namespace weftline {

class FileListModel;

// The status line's note for a drop of folders that held no file to add.
inline constexpr char kEmptyDropNote[] = "No files to add in the dropped folders";

// The local files and folders that `data` carries, in the drop's order; a folder has no
// trailing "/" (the root stays "/"). Empty when it carries none.
std::vector<std::string> DroppedPaths(const QMimeData* data);

// Makes a list view a target for files and folders dragged from a file manager. A dropped file
// becomes a row as it is; a dropped folder brings in every file of its tree in walk order. A
// drag that carries no local file is refused. Nothing is reported and the pointer is left
// alone; only the walk itself reports failures it cannot skip. While a drag of files is over the
// list, a line under its last row shows where the drop goes: rows are added at the end.
class ListDrop : public QObject {
  Q_OBJECT

 public:
  ListDrop(QAbstractItemView& list, FileListModel& rows, EventPump& pump, ErrorReportSink& reports);

  // Where a drop that added nothing says so (kEmptyDropNote), for the status line.
  void SetNoteHandler(std::function<void(const QString&)> handler) { note_ = std::move(handler); }
  // Reads a saved list (a file with the list extension) that is dropped or named: gives its
  // rows, or nothing when it cannot be read (the reader tells the user). Without one, a list
  // file is added as a row like any other file.
  using ListReader = std::function<std::optional<std::vector<std::string>>(const std::string&)>;
  void SetListReader(ListReader reader) { read_list_ = std::move(reader); }

  // A drag enters or passes over the list: refused (no drop action) unless it carries files,
  // when the drop line shows.
  void AnswerDrag(QDragMoveEvent& event);
  // The line under the last row (at the top of an empty list) that shows where dropped files
  // go, a child of the list's viewport; hidden while no drag of files is over the list.
  QWidget& drop_line() const { return *drop_line_; }
  // Something is dropped on the list: its files and folders are added in the drop's order, as
  // one step of the list's history. A drop whose folders held no file, and that was not
  // stopped, tells the note handler so.
  void AddDroppedPaths(const QMimeData* data);
  // Adds files and folders as a drop of them would: the files as they are, the folders' trees
  // walked, a saved list's rows where the list stands, in the order given. Paths named on the
  // command line come in this way.
  void AddPaths(const std::vector<std::string>& paths);

 signals:
  // A drop or AddPaths has ended; `note` says what its folders' walks left out and why (see
  // ImportNoteCounter), empty when nothing.
  void importNote(const QString& note);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // True when `path` is a saved list that the list reader takes.
  bool IsListFile(const std::string& path) const;
  // Shows the drop line under the last row the list shows, or at its bottom edge when the last
  // row lies below it.
  void ShowDropLine();

  QAbstractItemView& list_;
  QWidget* drop_line_;
  FileListModel& rows_;
  std::function<void(const QString&)> note_;
  ListReader read_list_;
  EventPump& pump_;
  ErrorReportSink& reports_;
};

}  // namespace weftline
