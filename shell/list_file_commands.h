#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace weftline {

class Dialogs;
class FileListModel;
class SettingsStore;

// The file list kept in a file of its own (a saved list, one path a line) for a join that comes
// back: File → Save List…, Open List… and Open Recent List, and the lists that a drop or the
// command line brings in. Each list saved or opened goes to the top of the recent lists.
class ListFileCommands : public QObject {
  Q_OBJECT

 public:
  struct Context {
    Dialogs& dialogs;
    // The window: owner of every box.
    QWidget* owner;
    // The title of the boxes.
    std::function<QString()> title;
    SettingsStore& settings;
    FileListModel& rows;
    // True while a join or an import runs: the list is not replaced then.
    std::function<bool()> work_running;
    // Shows a note on the status line ("Saved 3 files to week.weftlist").
    std::function<void(const QString&)> note;
  };

  // The name Save List offers when no list was saved or opened before.
  static constexpr char kOfferedListName[] = "files.weftlist";

  explicit ListFileCommands(Context context, QObject* parent = nullptr);

  // Save List…: asks for a file name, offering OfferedSavePath (".weftlist" added to a name
  // typed without an extension), asks before a file there is replaced (MayReplace), and saves
  // every row there as an absolute
  // path. An empty list, or a row whose path holds a line break, refuses the save with a
  // message; so does a file that cannot be written, or a link there that is not followed.
  void SaveList();
  // Saves the rows to `path` as it is; false after a message that says why it could not.
  bool SaveListTo(const QString& path);
  // Open List…: asks for a saved list and opens it (OpenListFile). Nothing while work runs.
  void OpenList();
  // Replaces the rows with those of the list file at `path`, as one step of the list's history
  // ("Open List"). A list that cannot be read is named in a message, with the reason, and the
  // rows stay as they were; a recent list that is gone is also taken off the recent lists.
  // False then, and while work runs.
  bool OpenListFile(const QString& path);
  // The rows of the list file at `path`, for a drop or the command line, which add them where
  // the list stands among the paths given. Nothing when it cannot be read: a message naming it
  // says why, once the event that brought it has ended.
  std::optional<std::vector<std::string>> RowsOfListFile(const std::string& path);

  // The recent lists, most recent first.
  QStringList RecentLists() const;
  // Fills the Open Recent List menu: one entry a list, numbered; a list no longer found is
  // greyed out. Then "Remove Missing Lists" (when one is missing) and "Clear Recent Lists".
  void FillRecentMenu(QMenu& menu);
  // Takes the lists that are no longer found off the recent lists.
  void RemoveMissingRecentLists();
  void ClearRecentLists();

 private:
  // Asks whether the file that saving to `path` replaces may go, naming it: the file a link at
  // `path` leads to, when the save follows that link. True when nothing is there to replace,
  // or nothing can be (the save then says why).
  bool MayReplace(const QString& path);
  // Puts `path` (absolute) at the top of the recent lists.
  void Remember(const QString& path);
  void Forget(const QStringList& paths);
  void StoreRecent(const QStringList& paths);
  // A box with `text` and the warning icon.
  void Warn(const QString& text);
  // The folder a file dialog opens in: the most recent list's, or the home folder.
  QString StartFolder() const;
  // The file Save List offers: the most recent list, or kOfferedListName in the folder of the
  // files added last (the home folder when none was or it is gone).
  QString OfferedSavePath() const;

  Context c_;
};

// How a list file is shown in a message: its path, with line breaks made visible.
QString ShownListPath(const std::string& path);

}  // namespace weftline
