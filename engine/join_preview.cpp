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
  QuietWindow(JoinWindow& window, std::vector<std::string>& problems)
      : QuietJoinWindow(window), problems_(problems) {}

  void ShowErrorReport(std::string_view text) override {
    problems_.emplace_back(text.substr(0, text.find('\r')));
  }
  void ShowFailure(std::string_view, std::string_view path, std::string_view reason) override {
    problems_.push_back(path.empty() ? std::string(reason)
                                     : std::string(path) + ": " + std::string(reason));
  }

 private:
  std::vector<std::string>& problems_;
};

// The refusal that Start Joining would show before joining anything; empty when it would join.
// A missing output folder is no reason here: the preview writes nothing there.
std::string Refusal(JoinWindow& window, const JoinOptions& options) {
  if (window.RowCount() == 0) return kNoFilesMessage;
  if (!window.IsVerticalSelected() && !window.IsHorizontalSelected()) return kNoDirectionMessage;
  if (std::optional<std::string> problem = OutputNameProblem(options.output_name)) return *problem;
  if (!window.IsVerticalSelected() && QuotingLacksSeparator(window, options))
    return kQuotingNeedsSeparatorMessage;
  const std::string folder = window.OutputFolderText();
  if (FolderExists(folder)) {
    Pacer pacer(window);
    if (const int row =
            FindRowThatIsOutput(window, OutputPathFor(folder, options.output_name), pacer);
        row > 0)
      return RowIsOutputMessage(row, window.RowText(row));
  }
  return {};
}

}  // namespace

JoinPreview PreviewJoin(JoinWindow& window, int max_rows) {
  JoinPreview preview;
  const JoinOptions options = window.Options();
  preview.encoding = "the files' own bytes";
  preview.line_end = options.line_end == LineEnd::kLf ? "LF" : "CR LF";
  preview.refusal = Refusal(window, options);
  if (!preview.refusal.empty()) return preview;

  QuietWindow quiet(window, preview.problems);
  Pacer pacer(quiet);
  JoinOutput output =
      JoinOutput::InMemory(static_cast<std::size_t>(std::max(max_rows, 0)), options.line_end);
  ErrorTrap trap(quiet, procedure::kPushButton8Click);
  if (quiet.IsVerticalSelected()) {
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
