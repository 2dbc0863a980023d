#include "shell/output_folder.h"

#include <QLineEdit>

#include "common/paths.h"
#include "host/error_report.h"
#include "shell/dialogs.h"
#include "shell/options.h"
#include "shell/settings_store.h"

namespace weftline {

QString BrowseForFolder(Dialogs& dialogs, QWidget* owner, const QString& title,
                        const QString& start_folder) {
  const QString folder = dialogs.BrowseFolder(owner, title, start_folder);
  return QString::fromStdString(WithoutTrailingSeparators(folder.toStdString()));
}

void ChooseOutputFolder(Dialogs& dialogs, QWidget* owner, SettingsStore& store,
                        QLineEdit& output_folder, ErrorReportSink& report) {
  ErrorTrap trap(report, procedure::kPushButton1Click);
  // Text2's handler writes the folder set below; its failure is this command's to report.
  const HandlerFailuresReportedBy handler_failures(trap);
  QString start;
  // The chooser reopens where the user last chose; a folder gone since then is skipped.
  trap.Run(100, [&] { start = store.ReadLastChosenOutputFolder(); });
  QString folder;
  trap.Run(102, [&] { folder = BrowseForFolder(dialogs, owner, "Save To This Folder", start); });
  if (trap.Test(104, [&] { return folder.isEmpty(); })) return;
  trap.Run(106, [&] { store.WriteLastChosenOutputFolder(folder); });
  if (trap.Test(108, [&] { return !folder.endsWith(QLatin1Char('/')); })) {
    trap.Run(110, [&] { output_folder.setText(folder + QLatin1Char('/')); });
  } else {
    trap.Run(112, [&] { output_folder.setText(folder); });
  }
}

}  // namespace weftline
