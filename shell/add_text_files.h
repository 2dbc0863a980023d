#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

class QWidget;

namespace weftline {

class Dialogs;
class ErrorReportSink;
class RowSink;
class SettingsStore;

// The title and filters of the open dialog; the first filter is in force when it opens.
inline constexpr char kAddFilesTitle[] = "Add File(s) - Hold Ctrl to select multiple files";
inline constexpr char kTextFilesFilter[] = "Text Files (*.txt)";
inline constexpr char kAllFilesFilter[] = "All Files (*.*)";

// The longest answer the open dialog may give, in characters: the room kept for the chosen
// names (the folder, then each name, NUL-separated).
inline constexpr qsizetype kMaxSelectionLength = 30000;

// The message shown instead of adding a selection longer than kMaxSelectionLength.
inline constexpr char kTooManyFilesMessage[] =
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.";

// The chosen files' names are longer than kMaxSelectionLength characters.
class SelectionTooLong : public std::runtime_error {
 public:
  SelectionTooLong() : std::runtime_error("the chosen names do not fit") {}
};

// The length in characters of the open dialog's answer for the chosen files' full paths: the
// path itself for one file, and for several the deepest folder they all lie in (without its
// final "/", the root excepted), then a NUL and each file's path below that folder. Throws
// Failure when one of several paths does not start with "/".
qsizetype SelectionLength(const QStringList& paths);

// "Add Text Files": appends the files chosen in the open dialog, in the dialog's order. The
// dialog opens in the folder the last choice came from ("AddFilesFolder"), or in the home
// folder when there is none or it is gone; a choice stores its folder. Cancel adds nothing; an
// overlong selection shows kTooManyFilesMessage and adds nothing. Other failures are reported
// as Form1.PushButton2_Click.
void AddTextFiles(Dialogs& dialogs, QWidget* owner, const QString& application_title,
                  SettingsStore& store, RowSink& rows, ErrorReportSink& report);

}  // namespace weftline
