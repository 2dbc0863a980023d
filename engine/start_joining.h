#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_handle.h"
#include "engine/join_output.h"
#include "engine/vertical_join.h"
#include "host/error_report.h"
#include "host/host.h"
#include "host/pacer.h"

namespace weftline {

// The refusals of a join that would join nothing, shown by the join and by its preview.
inline constexpr char kNoFilesMessage[] = "No files added.";
inline constexpr char kNoDirectionMessage[] = "No join direction is selected.";
// Quoted fields are told apart by their separator: None, or an empty custom one, gives none.
inline constexpr char kQuotingNeedsSeparatorMessage[] = "Quoting needs a separator";
// A double quote would start a quoted field, and a line end a row, where a reader looks for
// the separator: such rows cannot be read back.
inline constexpr char kQuotingNeedsPlainSeparatorMessage[] =
    "Quoting needs a separator without quotes or line ends";
// The refusals of options that name an encoding `name` which is not in the list of encodings
// (read, fallback or write), or one that the output cannot be written in (UTF-32).
UserText UnknownEncodingMessage(std::string_view name);
UserText UnwritableEncodingMessage(std::string_view name);
// Why a join with `options` cannot read or write as they ask: kUnknownEncoding for the name of
// the encoding read (named), the fallback (Detect) or the one written that FindEncoding does not
// know, kUnwritableEncoding for a write encoding that cannot be written; nothing when it can.
std::optional<JoinRefusal> EncodingProblem(const JoinOptions& options);
// A row of a horizontal join is made of several files' lines and has no line end of its own to
// keep.
inline constexpr char kKeptLineEndsNeedVerticalMessage[] =
    "Keeping each line's own end works for vertical joins only. For a horizontal join, choose "
    "CR LF, LF or CR under Join → More Options.";
// The refusal of a join whose row `row`, listed as `text`, is the output file itself.
UserText RowIsOutputMessage(int row, std::string_view text);

// The join direction a request asks for.
enum class JoinDirection { kNone, kVertical, kHorizontal };

// Where the join of a request writes, as far as its checks are concerned.
enum class JoinTarget {
  kFolder,  // a file in the output folder, which must exist
  kStream,  // an open stream: no folder is needed
  kMemory,  // memory (a preview): no folder is needed, but the rows are compared with the
            // output file of a folder that exists, as the join into it would compare them
};

// What a request that passed its checks asks for, read once for the whole run.
struct CheckedRequest {
  JoinDirection direction = JoinDirection::kNone;
  JoinOptions options;
};

// Checks the join request `request` before anything changes, making the refusals of a run in
// the order the run makes them, each under its statement of `trap`: no rows (104), no output
// folder (110; for kFolder only), no direction (160), an output name that is no plain file
// name (176), an encoding that is not known or cannot be written (190), a horizontal join that
// quotes fields without a separator or with one that holds a double quote, CR or LF (182), a
// horizontal join that would keep each line's end (186), and rows that are the output file (164),
// every one of them named. The rows are compared with the output that `output_to_compare` gives,
// asked for once the others have passed: a run prepares its output and gives nothing when it goes
// no further, and then no row is compared. A failed test is reported and refuses as the test's
// branch does; a failed comparison refuses nothing. Only checks: the rows, the check boxes and the
// separator are read again when the join reads them. Yields through `pump` while it compares the
// rows. `checked` receives the direction and the options.
std::optional<JoinRefusal> CheckJoinRequest(
    JoinRequest& request, EventPump& pump, ErrorTrap& trap, JoinTarget target,
    CheckedRequest& checked,
    const std::function<const JoinOutput*(const CheckedRequest&)>& output_to_compare);

// Why a horizontal join with `options` cannot quote its fields with the window's separator:
// kQuotingNeedsSeparator (kQuotingNeedsSeparatorMessage) for None or an empty custom text,
// kQuotingNeedsPlainSeparator (kQuotingNeedsPlainSeparatorMessage) for one that holds a double
// quote, CR or LF; nothing when it can, or when `options` do not quote.
std::optional<JoinRefusal> QuotingSeparatorProblem(JoinRequest& request,
                                                   const JoinOptions& options);

// How a run of the Start Joining command ended.
enum class JoinOutcome {
  kAlreadyRunning,  // a join was running; the click was ignored
  kRefused,         // a refusal was shown and nothing on disk changed
  kDone,            // the join ran and "Done." was shown
  kStopped,         // the user stopped the join and "Stopped." was shown
  kOutputFailed,    // the output could not be opened or written, or a file changed while it
                    // was joined side by side; that report ended the run
};

// The Start Joining command: checks the request and the options the window gives (Options(),
// read once), deletes the old output file, runs the vertical join file by file or the horizontal
// join (which deletes the old output once it has counted its files), shows progress and ends
// with "Done.". One instance belongs to one window; it holds the
// joining flag. A run holds the output folder open and locked from before it deletes anything to
// its end: a second run into the same folder, from this program or another, is refused. A stop
// asked for while it yields ends the join there ("Stopped."): the output keeps the whole files or
// rows written before, and a stop before the old joined.txt is deleted leaves it in place.
class StartJoiningCommand {
 public:
  // Runs the command for `front`: the request it makes, the progress, yields and messages it
  // takes; failures are reported through its reports, as Form1.PushButton8_Click.
  JoinOutcome Run(const JoinFront& front);

  // True while a run is in progress.
  bool joining() const { return joining_; }

  // Makes later runs write into the stream open at `fd` (standard output), named `name` in
  // reports, instead of a file in the output folder: no folder is needed, held or locked, and
  // nothing is deleted. A stop ends the output where it is.
  void WriteToStream(int fd, std::string name) {
    stream_fd_ = fd;
    stream_name_ = std::move(name);
  }

 private:
  bool joining_ = false;
  int stream_fd_ = -1;
  std::string stream_name_;
};

// Deletes the old file at `output`'s name (a link itself, not its target); yields once
// first, and deletes nothing when a stop is asked for meanwhile. Never fails.
void DeleteFileQuiet(EventPump& pump, JoinOutput& output);

// The output file for the output folder text: the folder, "/" and `name`, doubled separators
// collapsed.
std::string OutputPathFor(std::string_view folder_text,
                          std::string_view name = JoinOptions::kDefaultOutputName);

// The output file of a join into `folder_text` with `options`; nothing when the join would be
// refused for its folder (missing) or its name (no plain file name) before it compares rows.
std::optional<std::string> RequestedOutputPath(std::string_view folder_text,
                                               const JoinOptions& options);

// Every row, counted from 1, that names the output as `output` tells it, in their order. Rows
// added meanwhile are checked too; yields through `pacer` while it checks.
std::vector<JoinRefusal::Row> FindRowsThatAreOutput(JoinRequest& rows, const OutputIdentity& output,
                                                    Pacer& pacer);

}  // namespace weftline
