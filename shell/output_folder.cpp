#include "shell/output_folder.h"

#include <QLineEdit>

#include "engine/error_report.h"
#include "shell/dialogs.h"
#include "shell/options.h"
#include "shell/settings_store.h"

namespace weftline {

QString BrowseForFolder(Dialogs& dialogs, QWidget* owner, const QString& title,
                        const QString& start_folder) {
  QString folder = dialogs.BrowseFolder(owner, title, start_folder);
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

void PushButton1_Click(Dialogs& dialogs, QWidget* owner, SettingsStore& store, QLineEdit& text2,
                       ErrorReportSink& report) {
  ErrorTrap trap(report, procedure::kPushButton1Click);
  // Text2's handler writes the folder set below; its failure is this command's to report.
  const HandlerFailuresReportedBy handler_failures(trap);
  QString start;
  // The chooser reopens where the user last chose; a folder gone since then is skipped.
  trap.Run(100, [&] { start = store.ReadLastFolderDot(); });
  QString folder;
  trap.Run(102, [&] { folder = BrowseForFolder(dialogs, owner, "Save To This Folder", start); });
  if (trap.Test(104, [&] { return folder.isEmpty(); })) return;
  trap.Run(106, [&] { store.WriteLastFolderDot(folder); });
  if (trap.Test(108, [&] { return !folder.endsWith(QLatin1Char('/')); })) {
    trap.Run(110, [&] { text2.setText(folder + QLatin1Char('/')); });
  } else {
    trap.Run(112, [&] { text2.setText(folder); });
  }
}

}  // namespace weftline
