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

// Keeps the failures of the preview's join as they are.
class ProblemList : public ErrorReportSink {
 public:
  explicit ProblemList(std::vector<FailureParts>& problems) : problems_(problems) {}

  void ShowFailure(std::string_view, const FailureParts& failure) override {
    problems_.push_back(failure);
  }

 private:
  std::vector<FailureParts>& problems_;
};

}  // namespace

JoinPreview PreviewJoin(JoinRequest& request, EventPump& pump, int max_rows) {
  JoinPreview preview;
  ProblemList problems(preview.problems);
  NoProgress progress;
  ErrorTrap trap(problems, procedure::kPushButton8Click);
  CheckedRequest checked_request;
  // The output that a join into the window's folder would write, held only to compare the rows
  // with; nothing is written there.
  std::optional<JoinOutput> folder_output;
  preview.refusal = CheckJoinRequest(request, pump, trap, JoinTarget::kMemory, checked_request,
                                     [&](const CheckedRequest& checked) -> const JoinOutput* {
                                       // A missing output folder is no reason here: the preview
                                       // writes nothing there.
                                       const std::optional<std::string> path = RequestedOutputPath(
                                           request.OutputFolderText(), checked.options);
                                       if (!path) return nullptr;
                                       try {
                                         return &folder_output.emplace(*path);
                                       } catch (...) {
                                         return nullptr;
                                       }
                                     });
  folder_output.reset();
  const JoinOptions& options = checked_request.options;
  preview.line_end = options.line_end;
  if (preview.refusal) return preview;

  Pacer pacer(pump);
  JoinOutput output =
      JoinOutput::InMemory(static_cast<std::size_t>(std::max(max_rows, 0)), options.line_end);
  if (checked_request.direction == JoinDirection::kVertical) {
    trap.At(124);
    JoinFilesVertically(output, request, progress, trap, pacer, options);
  } else {
    trap.At(146);
    JoinFilesHorizontal(output, request, progress, trap, pacer, options);
    preview.unicode = output.unicode();
  }
  preview.rows = output.rows();
  preview.more = output.Full();
  return preview;
}

}  // namespace weftline
