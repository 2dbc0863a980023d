#include "shell/join_failure_gatherer.h"

#include <QString>
#include <utility>

#include "shell/window_boxes.h"

namespace weftline {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void JoinFailureGatherer::ShowFailure(std::string_view report, std::string_view path,
                                      std::string_view reason) {
  // Only the failures of the join's own files are gathered: not those of the output, whose
  // report ends the run.
  if (!gathering_ || path == output_path_) {
    boxes_.ShowFailure(report, path, reason);
    return;
  }
  // A file that fails again (in both passes of a horizontal join) is one file.
  const bool first = failed_.empty();
  if (!failed_.insert(std::string(path)).second && !path.empty()) return;
  if (first) {
    boxes_.ShowFailure(report, path, reason);
    return;
  }
  later_ << (path.empty() ? FromUtf8(reason)
                          : FromUtf8(path) + QStringLiteral(": ") + FromUtf8(reason));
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
