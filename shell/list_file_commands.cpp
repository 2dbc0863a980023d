#include "shell/list_file_commands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "common/failure.h"
#include "common/file_replacement.h"
#include "filelist/file_list_model.h"
#include "filelist/list_commands.h"
#include "folders/path_list.h"
#include "shell/dialogs.h"
#include "shell/settings_store.h"

namespace weftline {

namespace {

const QStringList& ListFilters() {
  static const QStringList filters{QStringLiteral("Weftline Lists (*.weftlist)"),
                                   QStringLiteral("All Files (*.*)")};
  return filters;
}

// A row's path in a message: a line break in it would break the message's lines.
QString VisibleBreaks(QString text) {
  text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  return text;
}

QString FileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

// How many rows: "1 file", "12 files".
QString FilesText(qsizetype count) {
  return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%L1 files").arg(count);
}

}  // namespace

QString ShownListPath(const std::string& path) {
  return VisibleBreaks(QString::fromStdString(path));
}

ListFileCommands::ListFileCommands(Context context, QObject* parent)
    : QObject(parent), c_(std::move(context)) {}

void ListFileCommands::Warn(const QString& text) {
  c_.dialogs.Message(c_.owner, text, c_.title(), MessageIcon::kWarning, MessageButtons::kOk);
}

QString ListFileCommands::StartFolder() const {
  const QStringList recent = RecentLists();
  for (const QString& path : recent) {
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir()) return folder;
  }
  return QDir::homePath();
}

QString ListFileCommands::OfferedSavePath() const {
  // The list saved or opened last is most often the one saved again, after a change.
  const QStringList recent = RecentLists();
  if (!recent.isEmpty() && QFileInfo(QFileInfo(recent.first()).absolutePath()).isDir()) {
    return recent.first();
  }
  // Else beside the files added last, which a list of them most often belongs with.
  QString folder = c_.settings.ReadAddFilesFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir(folder).filePath(QString::fromLatin1(kOfferedListName));
}

void ListFileCommands::SaveList() {
  if (c_.rows.RowCount() == 0) {
    Warn(QStringLiteral("The list is empty: add files to it before saving it."));
    return;
  }
  const QString chosen =
      c_.dialogs.SaveFile(c_.owner, QStringLiteral("Save List"), ListFilters(), OfferedSavePath(),
                          QString::fromLatin1(kPathListExtension + 1));
  if (chosen.isEmpty()) return;
  const QString path = QString::fromStdString(WithPathListExtension(chosen.toStdString()));
  if (!MayReplace(path)) return;
  SaveListTo(path);
}

bool ListFileCommands::MayReplace(const QString& path) {
  ReplacedFile replaced;
  try {
    replaced = FindReplacedFile(path.toStdString());
  } catch (const Failure&) {
    // Nothing there can be replaced: the save says why.
    return true;
  }
  if (!replaced.exists) return true;
  // A link is named with the file it leads to: that file is what the save replaces.
  const QString text =
      replaced.through_link
          ? QStringLiteral("%1 is a link to %2, which already exists.\nDo you want to replace %2?")
                .arg(VisibleBreaks(path), ShownListPath(replaced.path))
          : QStringLiteral("%1 already exists.\nDo you want to replace it?")
                .arg(VisibleBreaks(path));
  return c_.dialogs.Message(c_.owner, text, QStringLiteral("Save List"), MessageIcon::kQuestion,
                            MessageButtons::kYesNo) == MessageAnswer::kYes;
}

bool ListFileCommands::SaveListTo(const QString& path) {
  std::vector<std::string> rows;
  rows.reserve(static_cast<std::size_t>(c_.rows.RowCount()));
  for (int i = 1; i <= c_.rows.RowCount(); ++i) rows.push_back(c_.rows.RowText(i));
  std::string text;
  try {
    text = PathListText(rows, QDir::currentPath().toStdString());
  } catch (const RowNotStorable& refused) {
    Warn(QStringLiteral("The list was not saved: row %L1 cannot be kept in a list file, which "
                        "holds one path a line, because its path holds a line break:\n%2\n\n"
                        "Remove that row (or rename its file and add it again), then save.")
             .arg(refused.row())
             .arg(VisibleBreaks(QString::fromStdString(rows[refused.row() - 1]))));
    return false;
  }
  const std::string target = path.toStdString();
  try {
    WritePathListFile(target, text);
  } catch (const Failure& failure) {
    // Named as the failure names it: the file a link leads to, or the link not followed.
    const std::string& named = failure.path().empty() ? target : failure.path();
    Warn(QStringLiteral("The list could not be saved to %1:\n%2.\n\nChoose another file or "
                        "folder and save again.")
             .arg(ShownListPath(named), QString::fromStdString(failure.reason())));
    return false;
  }
  Remember(QFileInfo(path).absoluteFilePath());
  c_.note(QStringLiteral("Saved %1 to %2").arg(FilesText(c_.rows.RowCount()), FileNameOf(path)));
  return true;
}

void ListFileCommands::OpenList() {
  if (c_.work_running()) return;
  const QStringList chosen = c_.dialogs.OpenFiles(c_.owner, QStringLiteral("Open List"),
                                                  ListFilters(), false, StartFolder());
  if (chosen.isEmpty()) return;
  OpenListFile(chosen.first());
}

bool ListFileCommands::OpenListFile(const QString& path) {
  // Like Clear List, the list is not replaced under a join or an import.
  if (c_.work_running()) return false;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  std::vector<std::string> rows;
  try {
    rows = ReadPathListFile(absolute.toStdString(), ListSource::kRegularFile);
  } catch (const Failure& failure) {
    QString text =
        QStringLiteral("The list %1 cannot be opened:\n%2.")
            .arg(ShownListPath(absolute.toStdString()), QString::fromStdString(failure.reason()));
    if (RecentLists().contains(absolute) && !QFileInfo::exists(absolute)) {
      Forget({absolute});
      text += QStringLiteral("\n\nIt has been taken off File → Open Recent List.");
    } else {
      text += QStringLiteral(
          "\n\nA list file holds one path a line, in UTF-8, as Save List "
          "writes it.");
    }
    Warn(text);
    return false;
  }
  const std::size_t count = rows.size();
  {
    const ListHistory::Step step(c_.rows.history(), QStringLiteral("Open List"));
    c_.rows.Clear();
    c_.rows.AppendRows(std::move(rows));
  }
  Remember(absolute);
  c_.note(QStringLiteral("Opened %1: %2").arg(FileNameOf(absolute), FilesText(count)));
  return true;
}

std::optional<std::vector<std::string>> ListFileCommands::RowsOfListFile(const std::string& path) {
  try {
    std::vector<std::string> rows = ReadPathListFile(path, ListSource::kRegularFile);
    Remember(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
    return rows;
  } catch (const Failure& failure) {
    const QString text = QStringLiteral(
                             "The list %1 cannot be opened:\n%2.\n\nA list file holds one path a "
                             "line, in UTF-8, as Save List writes it.")
                             .arg(ShownListPath(path), QString::fromStdString(failure.reason()));
    // Not inside a drop: the program that the files were dragged from waits for its end.
    QTimer::singleShot(0, this, [this, text] { Warn(text); });
    return std::nullopt;
  }
}

QStringList ListFileCommands::RecentLists() const { return c_.settings.ReadRecentLists(); }

void ListFileCommands::StoreRecent(const QStringList& paths) {
  try {
    c_.settings.WriteRecentLists(paths);
  } catch (const Failure&) {
    // The list itself was saved or opened; only the menu of recent lists misses it. A settings
    // file that cannot be written is shown when an option is changed.
  }
}

void ListFileCommands::Remember(const QString& path) {
  // A name with a line break cannot be stored one a line; it is not remembered.
  if (path.contains(QLatin1Char('\n'))) return;
  QStringList paths = RecentLists();
  paths.removeAll(path);
  paths.prepend(path);
  StoreRecent(paths);
}

void ListFileCommands::Forget(const QStringList& gone) {
  QStringList paths = RecentLists();
  for (const QString& path : gone) paths.removeAll(path);
  StoreRecent(paths);
}

void ListFileCommands::RemoveMissingRecentLists() {
  QStringList gone;
  for (const QString& path : RecentLists()) {
    if (IsFileGone(path.toStdString())) gone << path;
  }
  if (!gone.isEmpty()) Forget(gone);
}

void ListFileCommands::ClearRecentLists() { StoreRecent({}); }

void ListFileCommands::FillRecentMenu(QMenu& menu) {
  menu.clear();
  const QStringList recent = RecentLists();
  if (recent.isEmpty()) {
    QAction* none = menu.addAction(QStringLiteral("No Recent Lists"));
    none->setObjectName(QStringLiteral("actionNoRecentLists"));
    none->setEnabled(false);
  }
  bool any_missing = false;
  const QFontMetrics metrics(menu.font());
  // Wide enough for a path several folders deep; a longer one is shortened in its middle.
  const int width = metrics.averageCharWidth() * 70;
  int number = 0;
  for (const QString& path : recent) {
    ++number;
    QString shown = metrics.elidedText(path, Qt::ElideMiddle, width);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* entry = menu.addAction(QStringLiteral("&%1 %2").arg(number).arg(shown));
    entry->setObjectName(QStringLiteral("actionRecentList%1").arg(number));
    entry->setData(path);
    if (IsFileGone(path.toStdString())) {
      any_missing = true;
      entry->setEnabled(false);
      entry->setToolTip(path + QStringLiteral(" (not found)"));
    } else {
      entry->setToolTip(path);
      // Like Open List, it would do nothing while work runs.
      entry->setEnabled(!c_.work_running());
      connect(entry, &QAction::triggered, this, [this, path] { OpenListFile(path); });
    }
  }
  menu.setToolTipsVisible(true);
  menu.addSeparator();
  QAction* remove_missing = menu.addAction(QStringLiteral("Remove &Missing Lists"));
  remove_missing->setObjectName(QStringLiteral("actionRemoveMissingLists"));
  remove_missing->setEnabled(any_missing);
  connect(remove_missing, &QAction::triggered, this, [this] { RemoveMissingRecentLists(); });
  QAction* clear = menu.addAction(QStringLiteral("&Clear Recent Lists"));
  clear->setObjectName(QStringLiteral("actionClearRecentLists"));
  clear->setEnabled(!recent.isEmpty());
  connect(clear, &QAction::triggered, this, [this] { ClearRecentLists(); });
}

}  // namespace weftline
