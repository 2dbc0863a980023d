#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace weftline {

class Dialogs;
class ErrorReportSink;
class EventPump;
class RowSink;
class SettingsStore;
class WindowPointer;

// The prompt of the extension box: two bare CRs between its two lines.
inline constexpr char kExtensionPrompt[] =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)";
// The title of the folder browser.
inline constexpr char kAddAllBrowseTitle[] = "Please select folder:";

// What "Add All Text Files In Folder" works with.
struct AddAllContext {
  Dialogs& dialogs;
  QWidget* owner;
  // The title of the extension box.
  QString application_title;
  SettingsStore& store;
  WindowPointer& pointer;
  RowSink& rows;
  EventPump& pump;
  ErrorReportSink& report;
  // Told, for the status line, that an import that ran to its end added nothing.
  std::function<void(const QString&)> note = {};
  // With compressed files read: a name that ends in a compression suffix matches the extension
  // without it ("log" takes "app.log.gz").
  bool compressed_too = false;
};

// The note for an import from `folder` with the listing pattern `pattern` ("*.txt") that found
// nothing: "No files ending in .txt in FOLDER", or "No files in FOLDER" for every file.
QString NothingFoundNote(const QString& folder, const std::string& pattern);

// "Add All Text Files In Folder": asks for an extension (default the last
// one), then for a folder (opened at the last one), remembers both, and appends every file of
// that extension in the folder's tree in walk order, with the busy pointer during the walk.
// Cancel at either question ends it. An import that finds nothing, and was not stopped, says so
// through the context's note. The walk stays inside the folder, and only names that are text
// are added. Failures are reported and the command goes on, so the pointer is always restored.
// Reports as Form1.PushButton3_Click. Returns what the import left out, for the status line
// (empty when nothing was), or nothing when no import ran.
std::optional<std::string> AddAllTextFilesInFolder(const AddAllContext& context);

}  // namespace weftline
