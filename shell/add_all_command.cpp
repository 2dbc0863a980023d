#include "shell/add_all_command.h"

#include <string>
#include <string_view>
#include <vector>

#include "folders/folder_import.h"
#include "folders/folder_walk.h"
#include "host/error_report.h"
#include "host/host.h"
#include "shell/dialogs.h"
#include "shell/output_folder.h"
#include "shell/settings_store.h"
#include "shell/window_pointer.h"

namespace weftline {

namespace {

// Passes rows on and counts them.
class CountedRows : public RowSink {
 public:
  explicit CountedRows(RowSink& rows) : rows_(rows) {}
  void AppendRow(std::string_view text) override {
    rows_.AppendRow(text);
    ++count_;
  }
  void AppendRows(const std::vector<std::string>& texts) override {
    rows_.AppendRows(texts);
    count_ += texts.size();
  }
  std::size_t count() const { return count_; }

 private:
  RowSink& rows_;
  std::size_t count_ = 0;
};

}  // namespace

QString NothingFoundNote(const QString& folder, const std::string& pattern) {
  if (pattern == "*.*" || pattern == "*") return QStringLiteral("No files in ") + folder;
  if (pattern.starts_with("*.")) {
    return QStringLiteral("No files ending in ") + QString::fromStdString(pattern.substr(1)) +
           QStringLiteral(" in ") + folder;
  }
  return QStringLiteral("No files matching ") + QString::fromStdString(pattern) +
         QStringLiteral(" in ") + folder;
}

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
  CountedRows rows(p.rows);
  std::string pattern;
  bool imported = false;
  trap.Run(120, [&] {
    // Stored as typed, matched without blanks around it or a leading "." (no change of case).
    pattern = ExtensionPattern(answer.toStdString());
    // A folder that cannot be listed is reported here and the pass goes on with the next; the
    // pass yields as it goes, with the pointer still busy.
    ImportFolderFiles(
        folders, NamePattern(pattern, p.compressed_too), rows, p.pump,
        [&](std::string_view description) { trap.Report(description); }, &root, &notes);
    imported = true;
  });
  trap.Run(122, [&] { p.pointer.Set(WindowPointer::kDefault); });
  // Said on the status line rather than in a box: finding nothing is an answer, not a fault.
  if (imported && rows.count() == 0 && !p.pump.StopRequested() && p.note) {
    p.note(NothingFoundNote(folder, pattern));
  }
  return notes.Text();
}

}  // namespace weftline
