/*
 * Composes error-report text and names the exception being handled; ErrorTrap::Report counts each
 * report and hands its sink the text, with the trap's procedure id and line.
 */
#include "engine/error_report.h"

#include <new>
#include <stdexcept>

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

std::string DescribeCurrentFailure() {
  try {
    // Rethrows the exception being handled, so this must be called inside a catch block; with none
    // active, std::terminate is called.
    throw;
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown failure";
  }
}

void ErrorTrap::Report(std::string_view description) {
  ++reports_;
  sink_.ShowErrorReport(ComposeErrorReport(description, procedure_id_, line_));
}

}  // namespace weftline
