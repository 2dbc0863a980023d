#include "host/error_report.h"

#include <new>
#include <stdexcept>

#include "common/failure.h"
#include "weftline_config.h"

namespace weftline {

std::string ComposeErrorReport(std::string_view description, std::string_view procedure_id,
                               int line) {
  std::string text(description);
  text += "\r\n";
  text += procedure_id;
  text += "at line ";
  text += std::to_string(line);
  text += "\r\r";
  text += "Please email screenshot of this message to ";
  text += config::kSupportAddress;
  return text;
}

std::string FailureParts::Description() const {
  return path.empty() ? reason : reason + ": " + path;
}

FailureParts CurrentFailure(std::string_view path) {
  try {
    throw;
  } catch (const Failure& failure) {
    if (!failure.path().empty()) return {failure.reason(), failure.path()};
    return {failure.reason(), std::string(path)};
  } catch (const std::bad_alloc&) {
    return {"Out of memory", std::string(path)};
  } catch (const std::exception& e) {
    return {e.what(), std::string(path)};
  } catch (...) {
    return {"Unknown failure", std::string(path)};
  }
}

std::string DescribeCurrentFailure() { return CurrentFailure().Description(); }

void ErrorTrap::Report(std::string_view description) { Show({std::string(description), {}}); }

void ErrorTrap::ReportCurrentFailure(std::string_view path) { Show(CurrentFailure(path)); }

void ErrorTrap::Show(const FailureParts& failure) {
  ++reports_;
  sink_.ShowFailure(ComposeErrorReport(failure.Description(), procedure_id_, line_), failure.path,
                    failure.reason);
}

}  // namespace weftline
