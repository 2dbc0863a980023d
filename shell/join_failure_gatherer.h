#pragma once

#include <QStringList>
#include <set>
#include <string>
#include <string_view>

#include "host/host.h"

namespace weftline {

class WindowBoxes;

// The reports of one join on the window: while the join's own work runs, the first file that
// cannot be joined gets its error report at once and the later ones are gathered into one list,
// shown by ShowGathered; the output's report, which ends the run, and every report made while
// the work does not run are shown at once.
class JoinFailureGatherer : public ErrorReportSink {
 public:
  explicit JoinFailureGatherer(WindowBoxes& boxes) : boxes_(boxes) {}

  // The join's own work begins (true) or ends (false).
  void SetGathering(bool gathering) { gathering_ = gathering; }

  // ErrorReportSink: the report in a box, or gathered as said above.
  void ShowFailure(std::string_view report, const FailureParts& failure) override;
  // Shows the failures gathered and not shown yet, if any, in one list.
  void ShowGathered();

 private:
  WindowBoxes& boxes_;
  bool gathering_ = false;
  // The files reported or gathered, each once, and the gathered "PATH: REASON" lines.
  std::set<std::string> failed_;
  QStringList later_;
};

}  // namespace weftline
