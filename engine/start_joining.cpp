#include "engine/start_joining.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "common/encodings.h"
#include "common/paths.h"
#include "engine/csv_quoting.h"
#include "engine/horizontal_join.h"
#include "engine/join_progress.h"
#include "engine/vertical_join.h"
#include "host/error_report.h"

namespace weftline {

UserText RowIsOutputMessage(int row, std::string_view text) {
  return UserText("Row " + std::to_string(row) + " is the output file itself: ", text);
}

UserText UnknownEncodingMessage(std::string_view name) {
  return UserText("The encoding \"", name,
                  "\" is not known. Please choose one of the encodings in the list.");
}

UserText UnwritableEncodingMessage(std::string_view name) {
  return UserText("The output cannot be written in \"", name,
                  "\". Please choose another encoding to write.");
}

std::optional<JoinRefusal> EncodingProblem(const JoinOptions& options) {
  using Reason = JoinRefusal::Reason;
  // The names that the chosen modes use; a name the mode ignores is no reason to refuse.
  std::vector<std::string_view> read_names;
  if (options.read_mode == ReadEncoding::kNamed) read_names.push_back(options.read_encoding);
  if (options.read_mode == ReadEncoding::kDetect) read_names.push_back(options.fallback_encoding);
  for (const std::string_view name : read_names) {
    if (!FindEncoding(name))
      return JoinRefusal{Reason::kUnknownEncoding, UnknownEncodingMessage(name), std::string(name)};
  }
  if (options.write_encoding.empty()) return std::nullopt;
  const Encoding* written = FindEncoding(options.write_encoding);
  if (!written) {
    return JoinRefusal{Reason::kUnknownEncoding, UnknownEncodingMessage(options.write_encoding),
                       options.write_encoding};
  }
  if (!written->writable()) {
    return JoinRefusal{Reason::kUnwritableEncoding, UnwritableEncodingMessage(written->name),
                       std::string(written->name)};
  }
  return std::nullopt;
}

std::optional<JoinRefusal> QuotingSeparatorProblem(JoinRequest& request,
                                                   const JoinOptions& options) {
  using Reason = JoinRefusal::Reason;
  if (!options.quote_fields) return std::nullopt;
  const std::optional<std::string> separator = request.SelectedSeparator();
  if (!separator || separator->empty())
    return JoinRefusal{Reason::kQuotingNeedsSeparator, kQuotingNeedsSeparatorMessage};
  if (!SeparatorDefeatsQuoting(*separator)) return std::nullopt;
  return JoinRefusal{Reason::kQuotingNeedsPlainSeparator, kQuotingNeedsPlainSeparatorMessage};
}

namespace {

// Why `folder_text` names no output folder: the system's error, ENOTDIR for something there
// that is no folder; none when it is one. An empty text gives ENOENT.
std::error_code FolderProblem(const std::string& folder_text) {
  struct stat st {};
  if (folder_text.empty()) return {ENOENT, std::system_category()};
  if (::stat(folder_text.c_str(), &st) != 0) return {errno, std::system_category()};
  if (!S_ISDIR(st.st_mode)) return {ENOTDIR, std::system_category()};
  return {};
}

}  // namespace

std::optional<JoinRefusal> CheckJoinRequest(
    JoinRequest& request, EventPump& pump, ErrorTrap& trap, JoinTarget target,
    CheckedRequest& checked,
    const std::function<const JoinOutput*(const CheckedRequest&)>& output_to_compare) {
  using Reason = JoinRefusal::Reason;
  if (trap.Test(104, [&] { return request.RowCount() == 0; }))
    return JoinRefusal{Reason::kNoFiles, kNoFilesMessage};
  std::string folder_text;
  std::error_code folder_problem;
  if (target == JoinTarget::kFolder && trap.Test(110, [&] {
        folder_text = request.OutputFolderText();
        folder_problem = FolderProblem(folder_text);
        return static_cast<bool>(folder_problem);
      }))
    return JoinRefusal{Reason::kNoFolder, kFolderMissingMessage, folder_text, folder_problem};
  // Read once for the whole run; a run that would join nothing must not delete the old result.
  if (trap.Test(160, [&] {
        checked.direction = request.IsVerticalSelected()     ? JoinDirection::kVertical
                            : request.IsHorizontalSelected() ? JoinDirection::kHorizontal
                                                             : JoinDirection::kNone;
        return checked.direction == JoinDirection::kNone;
      }))
    return JoinRefusal{Reason::kNoDirection, kNoDirectionMessage};
  std::optional<std::string> name_problem;
  if (trap.Test(176, [&] {
        checked.options = request.Options();
        name_problem = OutputNameProblem(checked.options.output_name);
        return name_problem.has_value();
      }))
    return JoinRefusal{Reason::kOutputName, name_problem.value_or("")};
  std::optional<JoinRefusal> encoding_problem;
  if (trap.Test(190, [&] {
        encoding_problem = EncodingProblem(checked.options);
        return encoding_problem.has_value();
      }))
    return encoding_problem ? encoding_problem
                            : JoinRefusal{Reason::kUnknownEncoding, UnknownEncodingMessage({})};
  std::optional<JoinRefusal> quoting_problem;
  if (trap.Test(182, [&] {
        if (checked.direction == JoinDirection::kHorizontal)
          quoting_problem = QuotingSeparatorProblem(request, checked.options);
        return quoting_problem.has_value();
      }))
    return quoting_problem
               ? quoting_problem
               : JoinRefusal{Reason::kQuotingNeedsSeparator, kQuotingNeedsSeparatorMessage};
  if (trap.Test(186, [&] {
        return checked.direction == JoinDirection::kHorizontal &&
               checked.options.line_end == LineEnd::kKeep;
      }))
    return JoinRefusal{Reason::kKeptLineEndsSideBySide, kKeptLineEndsNeedVerticalMessage};
  // Deleting the old result would delete a row that names it, whatever its spelling, and
  // reading the output while it is written would grow it without end.
  const JoinOutput* output = output_to_compare(checked);
  if (!output) return std::nullopt;
  std::optional<JoinRefusal> refusal;
  trap.Run(164, [&] {
    Pacer pacer(pump);
    std::vector<JoinRefusal::Row> rows = FindRowsThatAreOutput(request, output->Identity(), pacer);
    if (rows.empty()) return;
    refusal = JoinRefusal{Reason::kRowIsOutput, RowIsOutputMessage(rows[0].row, rows[0].path)};
    refusal->rows = std::move(rows);
  });
  return refusal;
}

void DeleteFileQuiet(EventPump& pump, JoinOutput& output) {
  pump.DoEvents();
  // Stopped meanwhile: the old result stays.
  if (pump.StopRequested()) return;
  // Nothing to delete, or it cannot be: the join empties a file there anyway, and refuses a
  // link.
  output.DeleteOldOutputQuiet();
}

std::string OutputPathFor(std::string_view folder_text, std::string_view name) {
  std::string path(folder_text);
  path += '/';
  path += name;
  return CollapseSeparators(path);
}

std::optional<std::string> RequestedOutputPath(std::string_view folder_text,
                                               const JoinOptions& options) {
  if (!FolderExists(std::string(folder_text)) || OutputNameProblem(options.output_name))
    return std::nullopt;
  return OutputPathFor(folder_text, options.output_name);
}

std::vector<JoinRefusal::Row> FindRowsThatAreOutput(JoinRequest& rows, const OutputIdentity& output,
                                                    Pacer& pacer) {
  std::vector<JoinRefusal::Row> found;
  for (int i = 1; i <= rows.RowCount(); ++i) {
    std::string path = rows.RowText(i);
    if (output.Is(path)) found.push_back({i, std::move(path)});
    if (pacer.DueInLoop()) pacer.Yield();
  }
  return found;
}

namespace {

// One run of the Start Joining command whose request has passed its checks, from the hourglass
// to the closing message. The output folder is held and locked from before anything is deleted
// to the end of the run.
class JoinRun {
 public:
  JoinRun(const JoinFront& front, ErrorTrap& trap, const CheckedRequest& request, int stream_fd,
          const std::string& stream_name)
      : front_(front),
        trap_(trap),
        request_(request),
        stream_fd_(stream_fd),
        stream_name_(stream_name),
        running_(std::in_place, front.pump),
        pacer_(front.pump) {
    tally_.horizontal = request_.direction == JoinDirection::kHorizontal;
  }

  // Shows the hourglass, opens and locks the output folder (a stream needs neither) and
  // yields. Returns the output that the rows are to be compared with; nothing when the run goes
  // no further.
  const JoinOutput* Prepare();
  // The request is refused for `refusal`, told when the run ends.
  void Refuse(JoinRefusal refusal) { refusal_ = std::move(refusal); }
  // Deletes the old result and joins the files, unless refused or stopped meanwhile.
  void Join();
  // Closes the output, rests the progress bar and tells how the run ended.
  JoinOutcome End();

 private:
  bool to_stream() const { return stream_fd_ >= 0; }
  bool going_on() const { return !refusal_ && !stopped_; }
  // Deletes the old result; false when nothing may be written: a stop came meanwhile, or a
  // link stays at the output's name.
  bool DeleteOldOutput();

  const JoinFront front_;
  ErrorTrap& trap_;
  const CheckedRequest request_;
  const int stream_fd_;
  const std::string& stream_name_;
  std::string output_path_;
  std::optional<JoinOutput> output_;
  std::optional<JoinRefusal> refusal_;
  bool output_written_ = true;
  bool stopped_ = false;
  JoinTally tally_;
  std::optional<RunningWork> running_;
  Pacer pacer_;
};

const JoinOutput* JoinRun::Prepare() {
  trap_.Run(116, [&] { front_.progress.SetBusyPointer(true); });
  std::string folder_text;
  trap_.Run(118, [&] {
    folder_text = front_.request.OutputFolderText();
    output_path_ =
        to_stream() ? stream_name_ : OutputPathFor(folder_text, request_.options.output_name);
  });
  if (to_stream()) {
    output_.emplace(JoinOutput::ToStream(stream_fd_, stream_name_, request_.options.line_end));
  } else {
    // A folder that cannot be opened ends the run with nothing changed.
    output_written_ = trap_.Run(168, [&] {
      output_.emplace(output_path_, request_.options.line_end);
      if (!output_->TryLock())
        refusal_ = JoinRefusal{JoinRefusal::Reason::kFolderLocked,
                               UserText("Another join is writing into ", folder_text,
                                        ". Try again when it has finished."),
                               folder_text};
    });
  }
  trap_.Run(120, [&] { front_.pump.DoEvents(); });
  // A stop before the old result is deleted leaves everything on disk as it was.
  stopped_ = front_.pump.StopRequested();
  if (!output_ || !going_on()) return nullptr;
  return &*output_;
}

bool JoinRun::DeleteOldOutput() {
  if (!output_ || !output_->in_folder()) return true;
  trap_.Run(122, [&] { DeleteFileQuiet(front_.pump, *output_); });
  // Stopped while deleting: nothing was deleted and nothing is joined.
  stopped_ = pacer_.Stopped();
  // What is left at the output's name is what the user may not remove: a link, or a file that
  // another name also reaches, would have the join write into some other file.
  if (!stopped_) {
    trap_.Run(172, [&] {
      if (std::optional<JoinRefusal> problem = output_->OverwriteProblem()) refusal_ = *problem;
    });
  }
  return going_on();
}

void JoinRun::Join() {
  stopped_ = stopped_ || pacer_.Stopped();
  const JoinDirection direction = request_.direction;
  // The horizontal join deletes it once its files are counted, so that a stop or a failure
  // while it counts leaves the old result in place.
  if (going_on() && direction != JoinDirection::kHorizontal) DeleteOldOutput();
  if (!output_ || !going_on()) return;
  if (trap_.Test(124, [&] { return direction == JoinDirection::kVertical; })) {
    output_written_ = JoinFilesVertically(*output_, front_.request, front_.progress, trap_, pacer_,
                                          request_.options, &tally_);
  } else if (trap_.Test(144, [&] { return direction == JoinDirection::kHorizontal; })) {
    trap_.Run(146, [&] {
      output_written_ = JoinFilesHorizontal(
          *output_, front_.request, front_.progress, trap_, pacer_, request_.options, {},
          [&] {
            const bool go_on = DeleteOldOutput();
            // The join's own reports are the statement's.
            trap_.At(146);
            return go_on;
          },
          &tally_);
    });
  }
  stopped_ = pacer_.Stopped();
}

JoinOutcome JoinRun::End() {
  // The run ends here: the output is closed and another run may write into its folder, and a
  // stop asked for from now on concerns nothing.
  output_.reset();
  running_.reset();
  trap_.Run(150, [&] { front_.progress.SetBusyPointer(false); });
  trap_.Run(152, [&] { front_.progress.SetProgressValue(0); });
  trap_.Run(154, [&] { front_.progress.SetProgressResting(); });
  if (refusal_) {
    trap_.Run(166, [&] { front_.messages.ShowRefusal(*refusal_); });
    return JoinOutcome::kRefused;
  }
  // What the output now holds is told before the closing message.
  tally_.end = !output_written_ ? JoinTally::End::kOutputFailed
               : stopped_       ? JoinTally::End::kStopped
                                : JoinTally::End::kWhole;
  trap_.Run(180, [&] { front_.messages.JoinEnded(tally_); });
  // The output's report was the run's last word: "Done." would claim a whole result.
  if (!output_written_) return JoinOutcome::kOutputFailed;
  if (stopped_) {
    trap_.Run(174, [&] { front_.messages.ShowMessage("Stopped."); });
    return JoinOutcome::kStopped;
  }
  trap_.Run(156, [&] { front_.messages.ShowDone(); });
  return JoinOutcome::kDone;
}

// Shows the refusal of a request that never began to run, under the statement that shows it.
void ShowRefusal(const JoinFront& front, ErrorTrap& trap, const JoinRefusal& refusal) {
  using Reason = JoinRefusal::Reason;
  const auto show = [&] { front.messages.ShowRefusal(refusal); };
  switch (refusal.reason) {
    case Reason::kNoFiles:
      trap.Run(106, show);
      break;
    case Reason::kNoFolder:
      trap.Run(112, show);
      break;
    case Reason::kNoDirection:
      trap.Run(162, show);
      break;
    case Reason::kOutputName:
      trap.Run(178, show);
      break;
    case Reason::kQuotingNeedsSeparator:
    case Reason::kQuotingNeedsPlainSeparator:
      trap.Run(184, show);
      break;
    case Reason::kUnknownEncoding:
    case Reason::kUnwritableEncoding:
      trap.Run(192, show);
      break;
    case Reason::kKeptLineEndsSideBySide:
      trap.Run(188, show);
      break;
    case Reason::kRowIsOutput:
    case Reason::kFolderLocked:
    case Reason::kOutputIsLink:
    case Reason::kOutputNotRegular:
    case Reason::kOutputIsAnotherUsers:
    case Reason::kOutputHasOtherNames:
      // Made only once the run has begun, which tells it as it ends.
      break;
  }
}

}  // namespace

// The report lines do not rise in the order the statements are written: statements added
// after the numbering was settled took the numbers after the last one, so that the line a
// report quotes keeps naming the same step.
JoinOutcome StartJoiningCommand::Run(const JoinFront& front) {
  if (joining_) return JoinOutcome::kAlreadyRunning;  // 100
  ErrorTrap trap(front.reports, procedure::kPushButton8Click);
  trap.Run(102, [&] { joining_ = true; });
  JoinOutcome outcome = JoinOutcome::kRefused;
  // The run begins once the request's own checks have passed, before its rows are compared
  // with the output.
  std::optional<JoinRun> run;
  CheckedRequest request;
  const std::optional<JoinRefusal> refusal = CheckJoinRequest(
      front.request, front.pump, trap, stream_fd_ >= 0 ? JoinTarget::kStream : JoinTarget::kFolder,
      request, [&](const CheckedRequest& checked) {
        return run.emplace(front, trap, checked, stream_fd_, stream_name_).Prepare();
      });
  if (!run) {
    ShowRefusal(front, trap, *refusal);
  } else {
    if (refusal) run->Refuse(*refusal);
    run->Join();
    outcome = run->End();
    run.reset();
  }
  trap.Run(158, [&] { joining_ = false; });
  return outcome;
}

}  // namespace weftline
