#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace weftline {

class Dialogs;
class ErrorReportSink;
class SettingsStore;

// Shows the folder chooser with `title`, opened at `start_folder` when it exists. The chosen
// folder without a trailing "/" (the root stays "/"), or the empty text on cancel.
QString BrowseForFolder(Dialogs& dialogs, QWidget* owner, const QString& title,
                        const QString& start_folder);

// The "..." button: lets the user pick the output folder, records it as "LastFolderDot" and
// puts it, ending with exactly one "/", into `output_folder`. Cancel changes nothing. Failures
// are reported as Form1.PushButton1_Click.
void ChooseOutputFolder(Dialogs& dialogs, QWidget* owner, SettingsStore& store,
                        QLineEdit& output_folder, ErrorReportSink& report);

}  // namespace weftline
