#pragma once

#include <QString>

class QWidget;

namespace weftline {

class Dialogs;
class ErrorReportSink;
class EventPump;
class FileRows;
class SettingsStore;

// The question asked after the samples are added, every time.
inline constexpr char kOpenSampleFolderQuestion[] =
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?";

// What "Load Sample/Example Files" works with.
struct SampleFilesContext {
  Dialogs& dialogs;
  QWidget* owner;
  // The title of the question.
  QString application_title;
  // The folder beside which the samples lie.
  QString program_folder;
  SettingsStore& store;
  FileRows& rows;
  EventPump& pump;
};

// Appends the stored sample files that still exist and are not yet listed, then asks whether
// to show the sample folder, and shows it in the file manager on Yes. Throws what the settings
// or the codec throw.
void AddSampleFilesAndOfferFolder(const SampleFilesContext& context);

// "Load Sample/Example Files": AddSampleFilesAndOfferFolder under the command's error trap; a
// failure is reported and ends the command. Reports as Form1.PushButton7_Click.
void LoadSampleFiles(const SampleFilesContext& context, ErrorReportSink& report);

}  // namespace weftline
