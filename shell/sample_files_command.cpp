#include "shell/sample_files_command.h"

#include "folders/sample_files.h"
#include "host/error_report.h"
#include "shell/desktop_commands.h"
#include "shell/dialogs.h"
#include "shell/settings_store.h"

namespace weftline {

void AddSampleFilesAndOfferFolder(const SampleFilesContext& p) {
  // An absent "Snapshot" reads as the empty text: no samples, but the question still comes.
  {
    const RunningWork running(p.pump);
    AppendSampleFiles(p.store.ReadSampleList(), p.rows, p.pump);
    // A stopped load says nothing more.
    if (p.pump.StopRequested()) return;
  }
  const MessageAnswer answer =
      p.dialogs.Message(p.owner, QString::fromLatin1(kOpenSampleFolderQuestion),
                        p.application_title, MessageIcon::kNone, MessageButtons::kYesNo);
  // The folder is looked up where the program lies now, even if the stored paths name an
  // older place. Without a program to show it, the user is told where to look.
  if (answer == MessageAnswer::kYes) {
    const QString folder =
        QString::fromStdString(SampleFolder(p.program_folder.toStdString())) + QLatin1Char('/');
    if (!p.dialogs.ShowFolder(folder)) {
      p.dialogs.Message(p.owner, NoProgramToOpenText(folder, true), p.application_title,
                        MessageIcon::kWarning, MessageButtons::kOk);
    }
  }
}

void LoadSampleFiles(const SampleFilesContext& context, ErrorReportSink& report) {
  ErrorTrap trap(report, procedure::kPushButton7Click);
  trap.Run(100, [&] { AddSampleFilesAndOfferFolder(context); });
}

}  // namespace weftline
