/*
 * Composes error-report text and turns the exception being handled into FailureParts. Every
 * ErrorTrap report goes through Show, which counts it and hands the composed text and its parts to
 * the sink. CurrentFailure rethrows, so it may only be called while an exception is being handled.
 */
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
    // Rethrowing sorts the active exception by type; with none active, std::terminate is called.
    throw;
  } catch (const Failure& failure) {
    // A Failure's own path wins, and `path` is used only when the Failure names none.
    return {failure.kind(), failure.error(), failure.reason(),
            failure.path().empty() ? std::string(path) : failure.path()};
  } catch (const std::bad_alloc&) {
    return {FailureKind::kOther, {}, "Out of memory", std::string(path)};
  } catch (const std::exception& e) {
    return {FailureKind::kOther, {}, e.what(), std::string(path)};
  } catch (...) {
    return {FailureKind::kOther, {}, "Unknown failure", std::string(path)};
  }
}

std::string DescribeCurrentFailure() { return CurrentFailure().Description(); }

void ErrorTrap::Report(std::string_view description) {
  // Only the reason is set: the kind stays kOther with no error and no path, so the description is
  // the text itself.
  FailureParts failure;
  failure.reason = description;
  Show(failure);
}

void ErrorTrap::ReportCurrentFailure(std::string_view path) { Show(CurrentFailure(path)); }

void ErrorTrap::ReportOutputFailure(std::string_view output_path) {
  FailureParts failure = CurrentFailure(output_path);
  failure.of_output = true;
  Show(failure);
}

void ErrorTrap::Show(const FailureParts& failure) {
  ++reports_;
  sink_.ShowFailure(ComposeErrorReport(failure.Description(), procedure_id_, line_), failure);
}

}  // namespace weftline
