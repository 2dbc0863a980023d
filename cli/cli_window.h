#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace weftline {

// What the command line says in place of the window's controls.
struct CliRequest {
  std::vector<std::string> rows;  // the list rows, in order, as typed
  std::string output_folder;      // empty when -o was not given
  bool horizontal = false;
  std::optional<std::string> separator = std::string();  // "None" unless chosen
  bool add_enter = false;
  bool remove_blank = false;
  JoinOptions options;
};

// The command-line front's stand-in for the main window: rows and options come from the
// request, messages and failures go to standard error one line each ("weftline-join: PATH:
// REASON", as other command-line tools word them), progress to a one-line display when
// standard error is a terminal. A name that holds controls or bytes that are not UTF-8 is shown
// in $'...' quoting, on a terminal or not, so that it can neither steer the terminal nor garble
// a log, and can be pasted back into a shell.
class CliWindow : public JoinWindow, public RowSink {
 public:
  explicit CliWindow(CliRequest request);
  ~CliWindow() override;

  int RowCount() override { return static_cast<int>(request_.rows.size()); }
  std::string RowText(int row) override { return request_.rows.at(row - 1); }
  std::string OutputFolderText() override { return request_.output_folder; }
  bool IsVerticalSelected() override { return !request_.horizontal; }
  bool IsHorizontalSelected() override { return request_.horizontal; }
  bool IsAddEnterOn() override { return request_.add_enter; }
  bool IsRemoveBlankOn() override { return request_.remove_blank; }
  std::optional<std::string> SelectedSeparator() override { return request_.separator; }
  JoinOptions Options() override { return request_.options; }
  void SetProgressValue(double percent) override { percent_ = percent; }
  void SetProgressText(const UserText& text) override;
  void SetBusyPointer(bool) override {}
  void ShowMessage(const UserText& text) override;
  // Silent on success.
  void ShowDone() override {}
  // Names the folder and what is wrong with it, or says how to give one.
  void ShowFolderMissing(std::string_view folder_text) override;
  void ShowFailure(std::string_view report, std::string_view path,
                   std::string_view reason) override;
  void DoEvents() override {}
  // SIGINT or SIGTERM has come (CatchStopSignals).
  bool StopRequested() const override;
  void AppendRow(std::string_view text) override { request_.rows.emplace_back(text); }
  // After an output that failed, says what it holds: "PATH holds K of N files", "PATH holds
  // the first R rows", or for standard output how much it was sent.
  void JoinEnded(const JoinTally& tally) override;
  // The output is standard output, named `name` in messages.
  void WriteToStream(std::string name) { stream_name_ = std::move(name); }

  // How many failures were reported.
  int reports() const { return reports_; }

  // Shows "weftline-join: PATH: REASON" on a line of its own, or the reason alone when `path`
  // is empty.
  void ShowNameAndReason(std::string_view path, std::string_view reason);
  // Shows "weftline-join: PATH: link leads outside FOLDER; left out", for a link that a walk
  // from FOLDER met and did not follow. No failure: the exit status stays as it is.
  void ShowLinkLeftOut(std::string_view path, std::string_view folder);

 private:
  // Shows "weftline-join: " and `shown`, already quoted where needed, on a line of its own.
  void ShowLine(std::string_view shown);
  void ClearProgressLine();

  CliRequest request_;
  bool terminal_ = false;
  bool progress_shown_ = false;
  double percent_ = 0;
  std::chrono::steady_clock::time_point last_draw_{};
  int reports_ = 0;
  std::string stream_name_;  // empty: the output is a file in the output folder
};

}  // namespace weftline
