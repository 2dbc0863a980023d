#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "host/encoding_notes.h"
#include "host/join_options.h"
#include "host/user_text.h"

// The small interfaces through which the engine and the folder services reach whoever drives
// them: the main window, the command-line front, or a test.
namespace weftline {

// The progress bar's text while no join runs.
inline constexpr char kProgressRestingText[] = "Progress Bar";
// The message that ends a join whose whole result was written.
inline constexpr char kDoneMessage[] = "Done.";
// The message that refuses a join into an output folder that does not exist.
inline constexpr char kFolderMissingMessage[] =
    "Folder does not exist. Please select another folder.";

// Hands control to the event loop for a moment, so the window repaints and handles input.
class EventPump {
 public:
  virtual ~EventPump() = default;
  // Processes pending events (the window's DoEvents).
  virtual void DoEvents() = 0;
  // Repaints the window now.
  virtual void Repaint() {}
  // Long loops yield at most once per this much work (0: at every point where they may).
  // 20 ms keeps the window responsive at 50 frames a second while the yields cost little.
  virtual std::chrono::nanoseconds YieldInterval() const { return std::chrono::milliseconds(20); }

  // True when the user has asked the running joins and imports to stop. Loops look at it right
  // after they yield, the only moment a request can arrive, and end there.
  virtual bool StopRequested() const { return false; }
  // A join or an import begins or ends; they nest when one starts while another yields. A stop
  // concerns the work running when it is asked for, so the front forgets it once none runs.
  virtual void WorkBegins() {}
  virtual void WorkEnds() {}
};

// Marks a join or an import as running for its lifetime, so that it can be stopped.
class RunningWork {
 public:
  explicit RunningWork(EventPump& pump) : pump_(pump) { pump_.WorkBegins(); }
  ~RunningWork() { pump_.WorkEnds(); }
  RunningWork(const RunningWork&) = delete;
  RunningWork& operator=(const RunningWork&) = delete;

 private:
  EventPump& pump_;
};

// What is known of a failure that a trap reports, for a front that words failures its own way.
struct FailureParts {
  FailureKind kind = FailureKind::kOther;
  std::error_code error;  // the system's error when a system call failed
  std::string reason;     // the window's wording
  std::string path;       // empty when the failure names no file
  // The failure concerns a join's output, whose report ends the run, rather than one of the
  // files it joins.
  bool of_output = false;

  // The report's description: the reason, then ": " and the path when there is one.
  std::string Description() const;
};

// Shows the failures that error traps report.
class ErrorReportSink {
 public:
  virtual ~ErrorReportSink() = default;
  // Shows one failure: `report` is its composed report ("Application Error", warning icon,
  // OK, in a window), `failure` its parts. Returns when the user has seen it.
  virtual void ShowFailure(std::string_view report, const FailureParts& failure) = 0;
};

// Receives rows appended to the file list.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void AppendRow(std::string_view text) = 0;
  // Appends `texts` in their order, as AppendRow one by one would; a list that tells its view
  // of every change takes them as one change.
  virtual void AppendRows(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) AppendRow(text);
  }
};

// The file list's rows, numbered from 1 in displayed order, as the adding commands see them.
class FileRows : public RowSink {
 public:
  virtual int RowCount() const = 0;
  virtual std::string RowText(int row) const = 0;
};

// True when at least one row's text equals `path` exactly (letter case and blanks count).
inline bool IsPathInList(const FileRows& rows, std::string_view path) {
  bool found = false;
  for (int i = 1, n = rows.RowCount(); i <= n; ++i) found = found || rows.RowText(i) == path;
  return found;
}

// What the output of a join holds when its run ends, for a front that tells the user.
struct JoinTally {
  enum class End {
    kWhole,         // the join ran to its end ("Done.")
    kStopped,       // the user stopped it ("Stopped.")
    kOutputFailed,  // the output could not be written; its report ended the run
  };
  End end = End::kWhole;
  bool horizontal = false;
  // The files the run set out to join (the list's rows when it began to join).
  int files = 0;
  // Of those, the files whose lines are in the output, wholly or in part: a vertical join's
  // file that a stop took back out, or one that failed before its first line, is not.
  int files_in = 0;
  // The rows a horizontal join wrote.
  std::uint64_t rows = 0;
  // A write of the output failed, and the output was cut back to the whole files or rows
  // counted above. A stream cannot be cut back: the bytes it was sent, and whether part of a
  // file or row followed the whole ones counted.
  bool cut_back = false;
  std::uint64_t stream_bytes = 0;
  bool part_follows = false;
  // What reading and writing the files' encodings has to tell (EncodingNoteLines): files read
  // in the fallback encoding, bytes that could not be read, characters that cannot be written.
  EncodingNotes encoding_notes;
};

// What a join reads from the window. Every read happens at the moment the join needs it, so
// changes made while the join yields take effect.
class JoinRequest {
 public:
  virtual ~JoinRequest() = default;
  // Number of rows of the file list.
  virtual int RowCount() = 0;
  // Text of row `row`, counted from 1.
  virtual std::string RowText(int row) = 0;
  // Row `row` as the user gave it, for a banner's {path}: a list's line as written in the list
  // where RowText has made it absolute.
  virtual std::string RowAsGiven(int row) { return RowText(row); }
  // The output folder text, exactly as typed.
  virtual std::string OutputFolderText() = 0;
  // Option1 (vertical) and Option2 (horizontal).
  virtual bool IsVerticalSelected() = 0;
  virtual bool IsHorizontalSelected() = 0;
  // Check1 ("Add enter between files when joining") and Check2 ("Remove extra enters at end
  // of file") are on, that is not cleared.
  virtual bool IsAddEnterOn() = 0;
  virtual bool IsRemoveBlankOn() = 0;
  // The separator of the first selected option of Option3..Option7, or nothing when none is.
  virtual std::optional<std::string> SelectedSeparator() = 0;
  // The join's further options, read once when a run starts; by default none is in use.
  virtual JoinOptions Options() { return {}; }
};

// Where a join shows how far it has come.
class JoinProgress {
 public:
  virtual ~JoinProgress() = default;
  // The progress bar's value in percent and its text.
  virtual void SetProgressValue(double percent) = 0;
  virtual void SetProgressText(const UserText& text) = 0;
  // Puts the progress bar's text back to rest, as no join runs: kProgressRestingText.
  virtual void SetProgressResting() { SetProgressText(kProgressRestingText); }
  // The hourglass pointer (busy) or the default pointer.
  virtual void SetBusyPointer(bool busy) = 0;
};

// Why a join is refused before anything changes. The message is the window's wording; a front
// that words refusals its own way reads the reason and the parts it names.
struct JoinRefusal {
  enum class Reason {
    kNoFiles,                     // the list is empty
    kNoFolder,                    // the output folder is missing or no folder (`error` says why)
    kNoDirection,                 // no join direction is selected
    kOutputName,                  // the output name is no plain file name
    kQuotingNeedsSeparator,       // quoting fields without a separator
    kQuotingNeedsPlainSeparator,  // quoting with a separator holding a double quote, CR or LF
    kKeptLineEndsSideBySide,      // a horizontal join asked to keep each line's end
    kRowIsOutput,                 // rows that are the output file itself (`rows`)
    kFolderLocked,                // another join is writing into the output folder (`path`)
    kOutputIsLink,                // at the output's name, and none of these can be removed there:
    kOutputNotRegular,            //   a link, something that is not a regular file,
    kOutputIsAnotherUsers,        //   another user's file in a sticky folder,
    kOutputHasOtherNames,         //   a file that another name also reaches (`path`: the output)
    kUnknownEncoding,             // an encoding's name that no encoding has (`path`: the name)
    kUnwritableEncoding,          // an encoding the output cannot be written in (`path`: its name)
  };
  // A row of the list, counted from 1, and the path it names.
  struct Row {
    int row = 0;
    std::string path;
    bool operator==(const Row&) const = default;
  };

  Reason reason;
  UserText message;
  // The folder as typed (kNoFolder, kFolderLocked) or the output file (the output's reasons).
  std::string path = {};
  // Why the folder cannot be used (kNoFolder): the system's error, ENOTDIR for something that is
  // no folder; none when no folder was given.
  std::error_code error = {};
  // Every row that is the output, in their order (kRowIsOutput); the message names the first.
  std::vector<Row> rows = {};
};

// The Start Joining command's word to the user.
class JoinMessages {
 public:
  virtual ~JoinMessages() = default;
  // A modal message with an OK button, no icon and the application title.
  virtual void ShowMessage(const UserText& text) = 0;
  // Tells why the join is refused: by default its message, as a message.
  virtual void ShowRefusal(const JoinRefusal& refusal) { ShowMessage(refusal.message); }
  // Tells that the join wrote its whole result: by default kDoneMessage as a message.
  virtual void ShowDone() { ShowMessage(kDoneMessage); }
  // Told once when a run that went on to join ends: after the report that ended it, before its
  // closing message ("Done.", "Stopped."). By default nothing is shown.
  virtual void JoinEnded(const JoinTally& /*tally*/) {}
};

// A front that plays every part of a join at once.
template <class Front>
concept PlaysEveryJoinPart = std::derived_from<Front, JoinRequest> &&
    std::derived_from<Front, JoinProgress> && std::derived_from<Front, EventPump> &&
    std::derived_from<Front, ErrorReportSink> && std::derived_from<Front, JoinMessages>;

// Whoever drives a run of Start Joining, part by part: what to join, where its progress goes,
// the yields and stops, who shows its failures and who tells its end. One object may play every
// part (the command line, a test), or each part be its own (the window).
struct JoinFront {
  JoinRequest& request;
  JoinProgress& progress;
  EventPump& pump;
  ErrorReportSink& reports;
  JoinMessages& messages;

  JoinFront(JoinRequest& to_join, JoinProgress& shows_progress, EventPump& yields,
            ErrorReportSink& shows_failures, JoinMessages& tells_user)
      : request(to_join),
        progress(shows_progress),
        pump(yields),
        reports(shows_failures),
        messages(tells_user) {}
  // Every part played by `front`.
  template <PlaysEveryJoinPart Front>
  JoinFront(Front& front)  // implicit: such a front is passed as it is
      : JoinFront(front, front, front, front, front) {}
};

}  // namespace weftline
