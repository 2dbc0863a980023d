#pragma once

#include <QString>
#include <string>

class QWidget;

namespace weftline {

class Dialogs;

// The Join menu's ways out to the desktop. Each tells the user, in a box titled `title` and
// naming the path, when there is nothing to open or the desktop could not be asked to.

// Open Output Folder: the folder of the output folder box, in the file manager.
void OpenOutputFolder(Dialogs& dialogs, QWidget* owner, const QString& title,
                      const QString& folder_text);
// Open Joined File: the file named `output_name` that Start Joining writes in that folder, in
// the desktop's program for text.
void OpenJoinedFile(Dialogs& dialogs, QWidget* owner, const QString& title,
                    const QString& folder_text, const std::string& output_name);

// The file Start Joining writes for the output folder text when the output file is named
// `output_name`.
QString JoinedFilePath(const QString& folder_text, const std::string& output_name);

// The message when no program could be asked to show `path`, a folder (`folder`) or a file: it
// says so and names the path to open by hand.
QString NoProgramToOpenText(const QString& path, bool folder);

// About Weftline: the version, the licence and where the settings are kept.
void ShowAbout(Dialogs& dialogs, QWidget* owner, const QString& settings_file);

// The text of the About box.
QString AboutText(const QString& settings_file);

}  // namespace weftline
