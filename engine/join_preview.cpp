#include "engine/join_preview.h"

#include <algorithm>

#include "common/paths.h"
#include "engine/horizontal_join.h"
#include "engine/start_joining.h"
#include "engine/vertical_join.h"
#include "host/error_report.h"
#include "host/quiet_window.h"

namespace weftline {
namespace {

// The window as the preview's join sees it: the rows, options and yields are the window's,
// while what the join would show stays here, its failures kept as they are.
class QuietWindow : public QuietJoinWindow {
 public:
  QuietWindow(JoinControls& window, std::vector<FailureParts>& problems)
      : QuietJoinWindow(window), problems_(problems) {}

  void ShowFailure(std::string_view, const FailureParts& failure) override {
    problems_.push_back(failure);
  }

 private:
  std::vector<FailureParts>& problems_;
};

}  // namespace

JoinPreview PreviewJoin(JoinControls& window, int max_rows) {
  JoinPreview preview;
  QuietWindow quiet(window, preview.problems);
  ErrorTrap trap(quiet, procedure::kPushButton8Click);
  CheckedRequest request;
  // The output that a join into the window's folder would write, held only to compare the rows
  // with; nothing is written there.
  std::optional<JoinOutput> folder_output;
  preview.refusal = CheckJoinRequest(quiet, quiet, trap, JoinTarget::kMemory, request,
                                     [&](const CheckedRequest& checked) -> const JoinOutput* {
                                       // A missing output folder is no reason here: the preview
                                       // writes nothing there.
                                       const std::optional<std::string> path = RequestedOutputPath(
                                           quiet.OutputFolderText(), checked.options);
                                       if (!path) return nullptr;
                                       try {
                                         return &folder_output.emplace(*path);
                                       } catch (...) {
                                         return nullptr;
                                       }
                                     });
  folder_output.reset();
  const JoinOptions& options = request.options;
  preview.line_end = options.line_end;
  if (preview.refusal) return preview;

  Pacer pacer(quiet);
  JoinOutput output =
      JoinOutput::InMemory(static_cast<std::size_t>(std::max(max_rows, 0)), options.line_end);
  if (request.direction == JoinDirection::kVertical) {
    trap.At(124);
    JoinFilesVertically(output, quiet, trap, pacer, options);
  } else {
    trap.At(146);
    JoinFilesHorizontal(output, quiet, trap, pacer, options);
    preview.unicode = output.unicode();
  }
  preview.rows = output.rows();
  preview.more = output.Full();
  return preview;
}

}  // namespace weftline
