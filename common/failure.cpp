/*
 * Gives the fixed wording of the failure kinds that have one, and builds kSystem failures from an
 * errno value with the system's strerror text as reason.
 */
#include "common/failure.h"

#include <cstring>

namespace weftline {

const char* FailureKindText(FailureKind kind) {
  switch (kind) {
    case FailureKind::kInputIsOutput:
      return "The file to join is the output file";
    case FailureKind::kChangedWhileJoined:
      return "Changed while it was being joined";
    case FailureKind::kOther:
    case FailureKind::kSystem:
      break;
  }
  // kOther and kSystem leave the switch here with an empty text, as does any value outside the
  // enum.
  return "";
}

Failure SystemFailure(int error) { return SystemFailure(error, {}); }

Failure SystemFailure(int error, const std::string& path) {
  // The system's own text, as every report has shown it.
  return Failure(FailureKind::kSystem, std::error_code(error, std::system_category()),
                 std::strerror(error), path);
}

}  // namespace weftline
