/*
 * Backs the Join menu's ways out to the desktop and the About box. Each open command first checks
 * that there is something to open, and when there is not it warns in an OK-only box under the
 * caller's title. Otherwise it asks Dialogs::OpenPath to open the path, and warns with
 * NoProgramToOpenText when that returns false. Both open commands begin with the same empty-folder
 * check, then require the path to exist as a folder or as a file.
 */
#include "shell/desktop_commands.h"

#include <QFileInfo>

#include "engine/start_joining.h"
#include "shell/dialogs.h"
#include "weftline_config.h"

namespace weftline {

namespace {

// A warning box with only OK; the answer it returns is not used.
void Warn(Dialogs& dialogs, QWidget* owner, const QString& title, const QString& text) {
  dialogs.Message(owner, text, title, MessageIcon::kWarning, MessageButtons::kOk);
}

void Open(Dialogs& dialogs, QWidget* owner, const QString& title, const QString& path,
          bool folder) {
  if (!dialogs.OpenPath(path)) Warn(dialogs, owner, title, NoProgramToOpenText(path, folder));
}

// Returns true after warning when the folder text is empty, so that callers stop at once; any
// other text, even spaces alone, goes on to the existence check.
bool NoFolderChosen(Dialogs& dialogs, QWidget* owner, const QString& title,
                    const QString& folder_text) {
  if (!folder_text.isEmpty()) return false;
  Warn(dialogs, owner, title, QStringLiteral("No output folder is chosen."));
  return true;
}

}  // namespace

QString NoProgramToOpenText(const QString& path, bool folder) {
  return folder ? QStringLiteral(
                      "No program could be started to show this folder. Open it by "
                      "hand in your file manager:\n") +
                      path
                : QStringLiteral(
                      "No program could be started to open this file. Open it by "
                      "hand in a text editor:\n") +
                      path;
}

void OpenOutputFolder(Dialogs& dialogs, QWidget* owner, const QString& title,
                      const QString& folder_text) {
  if (NoFolderChosen(dialogs, owner, title, folder_text)) return;
  // isDir is false both for a missing path and for a path naming a file, so both get this one
  // warning.
  if (!QFileInfo(folder_text).isDir()) {
    Warn(dialogs, owner, title,
         QStringLiteral("The output folder does not exist:\n") + folder_text);
    return;
  }
  Open(dialogs, owner, title, folder_text, true);
}

QString JoinedFilePath(const QString& folder_text, const std::string& output_name) {
  // The output file's place comes from the engine, which writes it.
  return QString::fromStdString(OutputPathFor(folder_text.toStdString(), output_name));
}

void OpenJoinedFile(Dialogs& dialogs, QWidget* owner, const QString& title,
                    const QString& folder_text, const std::string& output_name) {
  if (NoFolderChosen(dialogs, owner, title, folder_text)) return;
  const QString path = JoinedFilePath(folder_text, output_name);
  // isFile is false for a missing path and also when a folder stands at that name.
  if (!QFileInfo(path).isFile()) {
    Warn(dialogs, owner, title, QStringLiteral("There is no joined file yet:\n") + path);
    return;
  }
  Open(dialogs, owner, title, path, false);
}

QString AboutText(const QString& settings_file) {
  // The version text is read from config::kVersion as Latin-1.
  return QStringLiteral("Weftline ") + QLatin1String(config::kVersion) +
         QStringLiteral(
             "\n\nJoins many text files into one joined.txt, one after another or side by "
             "side.\n\nLicence: MIT\n\nSettings are kept in:\n") +
         settings_file;
}

void ShowAbout(Dialogs& dialogs, QWidget* owner, const QString& settings_file) {
  dialogs.Message(owner, AboutText(settings_file), QStringLiteral("About Weftline"),
                  MessageIcon::kInformation, MessageButtons::kOk);
}

}  // namespace weftline
