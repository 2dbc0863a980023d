#pragma once

#include <QProgressBar>
#include <QString>
#include <chrono>
#include <functional>

#include "host/host.h"
#include "shell/options.h"

class QWidget;

namespace weftline {

class Dialogs;
class FileListModel;
class WindowPointer;

// The main window as every command below it sees it: the event pump and the error reports of
// them all, and what Start Joining reads and shows (the list's rows, the option controls
// read live, the progress bar, the pointer and the modal boxes).
class WindowHost : public JoinWindow {
 public:
  struct Context {
    QWidget* window = nullptr;
    FileListModel* rows = nullptr;
    OptionControls options;
    QProgressBar* progress = nullptr;
    WindowPointer* pointer = nullptr;
    Dialogs* dialogs = nullptr;
    // The title of boxes that have none of their own.
    std::function<QString()> application_title;
    // Told true when a join or an import begins while none runs, false when the last one ends.
    std::function<void(bool running)> work_running = {};
  };

  explicit WindowHost(Context context) : c_(std::move(context)) {}

  // The pause between yields of a join; 0 yields at every point (tests use that).
  void SetYieldInterval(std::chrono::nanoseconds interval) { yield_interval_ = interval; }

  // EventPump
  void DoEvents() override;
  void Repaint() override;
  std::chrono::nanoseconds YieldInterval() const override { return yield_interval_; }
  bool StopRequested() const override { return stop_requested_; }
  void WorkBegins() override;
  void WorkEnds() override;

  // True while a join or an import runs (it yields now and then to let events run).
  bool IsWorkRunning() const { return running_ > 0; }
  // Asks every running join and import to stop at its next yield; nothing when none runs.
  void RequestStop() {
    if (running_ > 0) stop_requested_ = true;
  }
  // ErrorReportSink: "Application Error", warning icon, OK.
  void ShowErrorReport(std::string_view text) override;
  // JoinWindow
  int RowCount() override;
  std::string RowText(int row) override;
  std::string OutputFolderText() override;
  bool IsVerticalSelected() override;
  bool IsHorizontalSelected() override;
  bool IsAddEnterOn() override;
  bool IsRemoveBlankOn() override;
  std::optional<std::string> SelectedSeparator() override;
  void SetProgressValue(double percent) override;
  void SetProgressText(std::string_view text) override;
  void SetBusyPointer(bool busy) override;
  void ShowMessage(std::string_view text) override;
  // The options chosen in More Options (restored at start-up), as the next join reads them.
  JoinOptions Options() override { return join_options_; }
  void SetJoinOptions(const JoinOptions& options) { join_options_ = options; }

 private:
  Context c_;
  JoinOptions join_options_;
  std::chrono::nanoseconds yield_interval_ = std::chrono::milliseconds(20);
  int running_ = 0;  // joins and imports under way, nested in each other's yields
  bool stop_requested_ = false;
};

// A progress bar that shows its format verbatim: a file name such as "50%p.txt" is not taken
// for a placeholder.
class VerbatimProgressBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;
  QString text() const override { return format(); }
};

// Shows `text` on `bar` as it is.
void SetProgressBarText(QProgressBar& bar, const QString& text);

}  // namespace weftline
