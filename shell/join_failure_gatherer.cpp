#include "shell/join_failure_gatherer.h"

#include <QString>
#include <utility>

#include "shell/failure_list_dialog.h"
#include "shell/window_boxes.h"

namespace weftline {
void JoinFailureGatherer::ShowFailure(std::string_view report, const FailureParts& failure) {
  const std::string& path = failure.path;
  // Only the failures of the join's own files are gathered: not those of the output, whose
  // report ends the run.
  if (!gathering_ || failure.of_output) {
    boxes_.ShowFailure(report, failure);
    return;
  }
  // A file that fails again (in both passes of a horizontal join) is one file.
  const bool first = failed_.empty();
  if (!failed_.insert(std::string(path)).second && !path.empty()) return;
  if (first) {
    boxes_.ShowFailure(report, failure);
    return;
  }
  later_ << FailureLine(failure);
}

void JoinFailureGatherer::ShowGathered() {
  if (later_.isEmpty()) return;
  const QStringList lines = std::exchange(later_, {});
  const qsizetype n = lines.size();
  const QString intro =
      QString::number(n) + (n == 1 ? QStringLiteral(" more file could not be joined:")
                                   : QStringLiteral(" more files could not be joined:"));
  boxes_.ShowFailureList(intro, lines);
}

}  // namespace weftline
