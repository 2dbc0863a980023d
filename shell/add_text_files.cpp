#include "shell/add_text_files.h"

#include <QDir>
#include <QFileInfo>

#include "common/failure.h"
#include "common/paths.h"
#include "host/error_report.h"
#include "host/host.h"
#include "shell/dialogs.h"
#include "shell/settings_store.h"

namespace weftline {

namespace {

// The folder part of a full path: the text before its last "/", or "/" for a file in the root.
QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// True when `path` lies in `folder` or below it. `folder` is "/" or has no final "/".
bool IsInFolder(const QString& path, const QString& folder) {
  if (folder == QStringLiteral("/")) return path.startsWith(QLatin1Char('/'));
  return path.size() > folder.size() && path.startsWith(folder) &&
         path[folder.size()] == QLatin1Char('/');
}

qsizetype CharacterCount(const QString& text) {
  qsizetype count = 0;
  for (auto it = text.cbegin(); it != text.cend(); ++it) {
    // A surrogate pair is one character.
    if (!it->isLowSurrogate()) ++count;
  }
  return count;
}

}  // namespace

qsizetype SelectionLength(const QStringList& paths) {
  if (paths.size() == 1) return CharacterCount(paths.front());
  if (paths.empty()) return 0;
  // Files from several folders (the dialog's recent files, typed paths) are named from the
  // folder they all lie in.
  QString folder = FolderOf(paths.front());
  for (const QString& path : paths) {
    while (!IsInFolder(path, folder)) {
      if (folder == QStringLiteral("/")) throw Failure("a chosen file has no full path");
      folder = FolderOf(folder);
    }
  }
  const qsizetype skip = folder == QStringLiteral("/") ? 1 : folder.size() + 1;
  qsizetype length = CharacterCount(folder);
  // A NUL before each name.
  for (const QString& path : paths) length += 1 + CharacterCount(path.mid(skip));
  return length;
}

void AddTextFiles(Dialogs& dialogs, QWidget* owner, const QString& application_title,
                  SettingsStore& store, RowSink& rows, ErrorReportSink& report) {
  ErrorTrap trap(report, procedure::kPushButton2Click);
  QStringList chosen;
  trap.At(100);
  try {
    // Where the last files came from, so that adding more from there is one step; a program
    // started from a menu would otherwise open in "/".
    QString start = store.ReadAddFilesFolder();
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
    const QStringList paths = dialogs.OpenFiles(
        owner, QString::fromLatin1(kAddFilesTitle),
        {QString::fromLatin1(kTextFilesFilter), QString::fromLatin1(kAllFilesFilter)}, true, start);
    if (!paths.isEmpty()) {
      // Remembered for the next time, also for a choice too long to add. A store that cannot be
      // written only costs the user that convenience; the files are added all the same.
      try {
        store.WriteAddFilesFolder(FolderOf(paths.front()));
      } catch (...) {
      }
    }
    if (SelectionLength(paths) > kMaxSelectionLength) throw SelectionTooLong();
    chosen = paths;
  } catch (const SelectionTooLong&) {
    // Not an error report: the user is pointed to the command made for many files.
    dialogs.Message(owner, QString::fromLatin1(kTooManyFilesMessage), application_title,
                    MessageIcon::kNone, MessageButtons::kOk);
    return;
  } catch (...) {
    trap.Report(DescribeCurrentFailure());
  }
  if (trap.Test(102, [&] { return chosen.isEmpty(); })) return;
  if (trap.Test(106, [&] { return chosen.size() == 1; })) {
    trap.Run(108, [&] { rows.AppendRow(chosen.front().toStdString()); });
    return;
  }
  for (const QString& path : chosen) {
    // One of several files is named as the folder and the name below it were: a doubled
    // separator in it is collapsed.
    trap.Run(110, [&] { rows.AppendRow(CollapseSeparators(path.toStdString())); });
  }
}

}  // namespace weftline
