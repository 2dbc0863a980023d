#include "shell/add_all_command.h"

#include <string>

#include "folders/folder_import.h"
#include "folders/folder_walk.h"
#include "host/error_report.h"
#include "shell/dialogs.h"
#include "shell/output_folder.h"
#include "shell/settings_store.h"
#include "shell/window_pointer.h"

namespace weftline {

std::optional<std::string> AddAllTextFilesInFolder(const AddAllContext& p) {
  ErrorTrap trap(p.report, procedure::kPushButton3Click);
  QString extension;
  trap.Run(100, [&] { extension = p.store.ReadImportExtension(); });
  QString answer;
  trap.Run(102, [&] {
    answer = p.dialogs.InputBox(p.owner, QString::fromLatin1(kExtensionPrompt), p.application_title,
                                extension);
  });
  if (trap.Test(104, [&] { return answer.isEmpty(); })) return std::nullopt;
  trap.Run(106, [&] { p.store.WriteImportExtension(answer); });
  QString start;
  trap.Run(108, [&] { start = p.store.ReadLastImportFolder(); });
  QString folder;
  trap.Run(110, [&] {
    folder = BrowseForFolder(p.dialogs, p.owner, QString::fromLatin1(kAddAllBrowseTitle), start);
  });
  if (trap.Test(112, [&] { return folder.isEmpty(); })) return std::nullopt;
  trap.Run(114, [&] { p.store.WriteLastImportFolder(folder); });
  // The walk and the import pass stop as one: a stop during the walk adds nothing.
  const RunningWork running(p.pump);
  trap.Run(116, [&] { p.pointer.Set(WindowPointer::kBusy); });
  // The root "/" becomes "//" here, as every chosen folder gets its "/"; collapsing each
  // imported path puts that right.
  FolderList folders;
  const WalkRoot root(folder.toStdString());
  ImportNoteCounter notes;
  trap.Run(118, [&] {
    folders = {folder.toStdString() + "/"};
    AddSubFolders(folders, true, p.pump, p.report, &notes);
  });
  trap.Run(120, [&] {
    // Stored as typed, matched without blanks around it or a leading "." (no change of case).
    const std::string pattern = ExtensionPattern(answer.toStdString());
    // A folder that cannot be listed is reported here and the pass goes on with the next; the
    // pass yields as it goes, with the pointer still busy.
    ImportFolderFiles(
        folders, pattern, p.rows, p.pump,
        [&](std::string_view description) { trap.Report(description); }, &root, &notes);
  });
  trap.Run(122, [&] { p.pointer.Set(WindowPointer::kDefault); });
  return notes.Text();
}

}  // namespace weftline
