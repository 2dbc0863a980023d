#pragma once

#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "common/file_version.h"
#include "host/host.h"
#include "shell/dialogs.h"
#include "shell/options.h"
#include "shell/status_line.h"

class QWidget;

namespace weftline {

class FileListModel;
class WindowPointer;

// The main window as every command below it sees it: the event pump and the error reports of
// them all, and what Start Joining reads and shows (the list's rows, the option controls
// read live, the progress bar, the pointer and the modal boxes). During a join begun with
// BeginJoin, the first file that cannot be joined gets its error report at once and the later
// ones are gathered into one list shown when the join ends, after the status line has been told
// what the output holds.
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
    // Told what a join made when it ends, before its closing message.
    std::function<void(const JoinSummary&)> show_join = {};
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
  // The window closes: every running join and import is asked to stop, and from now on no box
  // is shown, so that nothing waits for the user.
  void StopForClosing() {
    closing_ = true;
    RequestStop();
  }
  bool closing() const { return closing_; }

  // Start Joining is about to run, into `output_path`, with `files` rows in the list: its reports
  // are gathered as above and its time is taken. EndJoin once it has returned shows what was
  // gathered and not shown yet.
  void BeginJoin(const std::string& output_path, int files);
  void EndJoin();

  // ErrorReportSink: the report in a box ("Application Error", warning icon, OK), or
  // gathered as said above.
  void ShowFailure(std::string_view report, const FailureParts& failure) override;
  // JoinRequest
  int RowCount() override;
  std::string RowText(int row) override;
  std::string OutputFolderText() override;
  bool IsVerticalSelected() override;
  bool IsHorizontalSelected() override;
  bool IsAddEnterOn() override;
  bool IsRemoveBlankOn() override;
  std::optional<std::string> SelectedSeparator() override;
  // The options chosen in More Options (restored at start-up), as the next join reads them.
  JoinOptions Options() override { return join_options_; }
  void SetJoinOptions(const JoinOptions& options) { join_options_ = options; }
  // JoinProgress
  void SetProgressValue(double percent) override;
  void SetProgressText(const UserText& text) override;
  void SetBusyPointer(bool busy) override;
  // JoinMessages
  void ShowMessage(const UserText& text) override;
  // Tells the status line what the output holds, then lists the gathered failures.
  void JoinEnded(const JoinTally& tally) override;

 private:
  // What is known of a join begun with BeginJoin.
  struct JoinRun {
    std::string output_path;
    int files = 0;
    // The output file before the run, to tell whether a stopped run changed it.
    std::optional<FileVersion> before;
    std::chrono::steady_clock::time_point started;
    // Time spent waiting on boxes meanwhile.
    std::chrono::nanoseconds waiting{};
    // The depth of running work at which the join's own work runs: 0 before it begins, -1
    // after it ended. Failures of work nested in its yields (an import) are not the join's.
    int depth = 0;
    // The files reported or gathered, each once, and the gathered "PATH: REASON" lines.
    std::set<std::string> failed;
    QStringList later;
  };
  // An error report in a box: "Application Error", warning icon, OK.
  void ShowErrorReport(std::string_view text);
  // A modal message box, timed when a join runs.
  void Box(const QString& text, const QString& title, MessageIcon icon);
  // Shows the gathered failures, if any, in one list.
  void ShowGathered();

  Context c_;
  JoinOptions join_options_;
  std::optional<JoinRun> join_;
  bool closing_ = false;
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
