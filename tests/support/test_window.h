#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace weftline::testing {

// A stand-in for the main window that records what the engine shows on it; it plays every part
// of a join's front (JoinFront). Yields happen at every yield point (interval 0), and `on_yield`
// runs inside each, like other window events.
class TestWindow : public JoinRequest,
                   public JoinProgress,
                   public EventPump,
                   public ErrorReportSink,
                   public JoinMessages {
 public:
  std::vector<std::string> rows;
  std::string output_folder;
  bool vertical = true;
  bool horizontal = false;
  bool add_enter = false;
  bool remove_blank = false;
  std::optional<std::string> separator = std::string();
  JoinOptions options;

  std::vector<std::string> messages;
  std::vector<std::string> reports;
  // The parts of each report, beside it.
  std::vector<FailureParts> failures;
  std::vector<std::string> progress_texts;
  // The file each message and progress text names ("" for none), beside the text.
  std::vector<std::string> message_files;
  std::vector<std::string> progress_files;
  std::vector<double> progress_values;
  std::vector<bool> busy_changes;
  int yields = 0;
  // How many times a run read the options.
  int options_reads = 0;
  std::function<void()> on_yield;
  // Set (by `on_yield`, say) to ask the running work to stop.
  bool stop_requested = false;
  // How deep joins and imports are nested now, and the most ever.
  int work_depth = 0;
  int most_work_depth = 0;

  int RowCount() override { return static_cast<int>(rows.size()); }
  std::string RowText(int row) override { return rows.at(row - 1); }
  std::string OutputFolderText() override { return output_folder; }
  bool IsVerticalSelected() override { return vertical; }
  bool IsHorizontalSelected() override { return horizontal; }
  bool IsAddEnterOn() override { return add_enter; }
  bool IsRemoveBlankOn() override { return remove_blank; }
  std::optional<std::string> SelectedSeparator() override { return separator; }
  JoinOptions Options() override {
    ++options_reads;
    return options;
  }
  void SetProgressValue(double percent) override { progress_values.push_back(percent); }
  void SetProgressText(const UserText& text) override {
    progress_texts.push_back(text.text());
    progress_files.emplace_back(text.path());
  }
  void SetBusyPointer(bool busy) override { busy_changes.push_back(busy); }
  void ShowMessage(const UserText& text) override {
    messages.push_back(text.text());
    message_files.emplace_back(text.path());
  }
  void ShowFailure(std::string_view report, const FailureParts& failure) override {
    reports.emplace_back(report);
    failures.push_back(failure);
  }
  void DoEvents() override {
    ++yields;
    if (on_yield) on_yield();
  }
  std::chrono::nanoseconds YieldInterval() const override { return {}; }
  bool StopRequested() const override { return stop_requested; }
  void WorkBegins() override { most_work_depth = std::max(most_work_depth, ++work_depth); }
  void WorkEnds() override { --work_depth; }
};

// The window's words for `refusal`; "" for none.
inline std::string RefusalText(const std::optional<JoinRefusal>& refusal) {
  return refusal ? refusal->message.text() : std::string();
}

// "PATH: REASON" for `failure`, as a list of failures shows it.
inline std::string FailureLine(const FailureParts& failure) {
  return failure.path.empty() ? failure.reason : failure.path + ": " + failure.reason;
}

}  // namespace weftline::testing
