#include "engine/join_preview.h"

#include <algorithm>

#include "common/paths.h"
#include "engine/horizontal_join.h"
#include "engine/start_joining.h"
#include "engine/vertical_join.h"
#include "host/error_report.h"

namespace weftline {
namespace {

// The preview's join shows no progress.
class NoProgress : public JoinProgress {
 public:
  void SetProgressValue(double) override {}
  void SetProgressText(const UserText&) override {}
  void SetBusyPointer(bool) override {}
};

// Keeps the failures of the preview's join as "PATH: REASON" lines.
class ProblemList : public ErrorReportSink {
 public:
  explicit ProblemList(std::vector<std::string>& problems) : problems_(problems) {}

  void ShowFailure(std::string_view, std::string_view path, std::string_view reason) override {
    problems_.push_back(path.empty() ? std::string(reason)
                                     : std::string(path) + ": " + std::string(reason));
  }

 private:
  std::vector<std::string>& problems_;
};

}  // namespace

JoinPreview PreviewJoin(JoinRequest& request, EventPump& pump, int max_rows) {
  JoinPreview preview;
  preview.encoding = "the files' own bytes";
  ProblemList problems(preview.problems);
  NoProgress progress;
  ErrorTrap trap(problems, procedure::kPushButton8Click);
  CheckedRequest checked_request;
  const std::optional<JoinRefusal> refusal =
      CheckJoinRequest(request, pump, trap, JoinTarget::kMemory, checked_request,
                       [&](const CheckedRequest& checked) {
                         // A missing output folder is no reason here: the preview writes nothing
                         // there.
                         return RequestedOutputPath(request.OutputFolderText(), checked.options);
                       });
  const JoinOptions& options = checked_request.options;
  preview.line_end = options.line_end == LineEnd::kLf ? "LF" : "CR LF";
  if (refusal) {
    preview.refusal = refusal->message.text();
    return preview;
  }

  Pacer pacer(pump);
  JoinOutput output =
      JoinOutput::InMemory(static_cast<std::size_t>(std::max(max_rows, 0)), options.line_end);
  if (checked_request.direction == JoinDirection::kVertical) {
    trap.At(124);
    JoinFilesVertically(output, request, progress, trap, pacer, options);
  } else {
    trap.At(146);
    JoinFilesHorizontal(output, request, progress, trap, pacer, options);
    if (output.unicode()) preview.encoding = "UTF-16 LE";
  }
  preview.rows = output.rows();
  preview.more = output.Full();
  return preview;
}

}  // namespace weftline
