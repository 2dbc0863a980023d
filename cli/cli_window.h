#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folders/path_list.h"
#include "host/host.h"

namespace weftline {

// What the command line says in place of the window's controls.
struct CliRequest {
  std::string output_folder;  // empty when -o was not given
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
class CliWindow : public JoinRequest,
                  public JoinProgress,
                  public EventPump,
                  public ErrorReportSink,
                  public JoinMessages,
                  public RowSink {
 public:
  explicit CliWindow(CliRequest request);
  ~CliWindow() override;

  int RowCount() override { return static_cast<int>(rows_.size()); }
  // The row's path: a relative line of a list made absolute from the list's folder.
  std::string RowText(int row) override;
  // The row as typed, or as its list's line reads.
  std::string RowAsGiven(int row) override { return std::string(rows_.at(row - 1)); }
  std::string OutputFolderText() override { return request_.output_folder; }
  bool IsVerticalSelected() override { return !request_.horizontal; }
  bool IsHorizontalSelected() override { return request_.horizontal; }
  bool IsAddEnterOn() override { return request_.add_enter; }
  bool IsRemoveBlankOn() override { return request_.remove_blank; }
  std::optional<std::string> SelectedSeparator() override { return request_.separator; }
  JoinOptions Options() override { return request_.options; }
  void SetProgressValue(double percent) override { percent_ = percent; }
  void SetProgressText(const UserText& text) override;
  // Clears the progress line.
  void SetProgressResting() override;
  void SetBusyPointer(bool) override {}
  void ShowMessage(const UserText& text) override;
  // Silent on success.
  void ShowDone() override {}
  // Words the refusal as a command-line tool does: a missing folder named with what is wrong
  // with it (or how to give one), and each row that is the output "PATH: input file is output
  // file"; the others as the window words them.
  void ShowRefusal(const JoinRefusal& refusal) override;
  // "PATH: REASON", a failure of a kind of its own in this program's words.
  void ShowFailure(std::string_view report, const FailureParts& failure) override;
  void DoEvents() override {}
  // SIGINT or SIGTERM has come (CatchStopSignals).
  bool StopRequested() const override;
  void AppendRow(std::string_view text) override { AppendListLine(text, 0); }
  // Makes room for `rows` more rows of `bytes` bytes in all.
  void ReserveRows(std::size_t rows, std::size_t bytes);
  // Adds `folder`, which the relative lines of a list are taken from; gives its number for
  // AppendListLine.
  std::uint32_t AddListFolder(std::string folder);
  // Appends the line `line` of a list whose relative lines are taken from folder `folder`
  // (AddListFolder; 0: as they are).
  void AppendListLine(std::string_view line, std::uint32_t folder) {
    rows_.Add(line);
    row_folders_.push_back(folder);
  }
  // After an output that failed, says what it holds: "PATH holds K of N files", "PATH holds
  // the first R rows", or for standard output how much it was sent. Then each of the run's
  // encoding notes, on a line of its own, every file named by its path.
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
  // The two parts of JoinEnded.
  void ShowWhatOutputHolds(const JoinTally& tally);
  void ShowEncodingNotes(const EncodingNotes& notes);
  void ClearProgressLine();

  CliRequest request_;
  // The rows as given, in one block: a list of millions of paths costs little more than its
  // bytes. Each row's folder (0: none) is a number into folders_.
  PathArena rows_;
  std::vector<std::uint32_t> row_folders_;
  std::vector<std::string> folders_{std::string()};
  bool terminal_ = false;
  bool progress_shown_ = false;
  double percent_ = 0;
  std::chrono::steady_clock::time_point last_draw_{};
  int reports_ = 0;
  std::string stream_name_;  // empty: the output is a file in the output folder
};

}  // namespace weftline
