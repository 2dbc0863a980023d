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
// while what the join would show stays here, its failures kept as "PATH: REASON" lines.
class QuietWindow : public QuietJoinWindow {
 public:
  QuietWindow(JoinControls& window, std::vector<std::string>& problems)
      : QuietJoinWindow(window), problems_(problems) {}

  void ShowFailure(std::string_view, std::string_view path, std::string_view reason) override {
    problems_.push_back(path.empty() ? std::string(reason)
                                     : std::string(path) + ": " + std::string(reason));
  }

 private:
  std::vector<std::string>& problems_;
};

}  // namespace

JoinPreview PreviewJoin(JoinControls& window, int max_rows) {
  JoinPreview preview;
  preview.encoding = "the files' own bytes";
  QuietWindow quiet(window, preview.problems);
  ErrorTrap trap(quiet, procedure::kPushButton8Click);
  CheckedRequest request;
  const std::optional<JoinRefusal> refusal = CheckJoinRequest(
      quiet, quiet, trap, JoinTarget::kMemory, request, [&](const CheckedRequest& checked) {
        // A missing output folder is no reason here: the preview writes nothing there.
        return RequestedOutputPath(quiet.OutputFolderText(), checked.options);
      });
  const JoinOptions& options = request.options;
  preview.line_end = options.line_end == LineEnd::kLf ? "LF" : "CR LF";
  if (refusal) {
    preview.refusal = refusal->message.text();
    return preview;
  }

  Pacer pacer(quiet);
  JoinOutput output =
      JoinOutput::InMemory(static_cast<std::size_t>(std::max(max_rows, 0)), options.line_end);
  if (request.direction == JoinDirection::kVertical) {
    trap.At(124);
    JoinFilesVertically(output, quiet, trap, pacer, options);
  } else {
    trap.At(146);
    JoinFilesHorizontal(output, quiet, trap, pacer, options);
    if (output.unicode()) preview.encoding = "UTF-16 LE";
  }
  preview.rows = output.rows();
  preview.more = output.Full();
  return preview;
}

}  // namespace weftline
