#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "host/host.h"

namespace weftline {

// Procedure ids of the trapped operations; each ends with its blank.
namespace procedure {
inline constexpr char kFormLoad[] = "in Braidmill2021/08/31.Form1.Form_Load ";
inline constexpr char kPushButton1Click[] = "in Braidmill2021/08/31.Form1.PushButton1_Click ";
inline constexpr char kPushButton2Click[] = "in Braidmill2021/08/31.Form1.PushButton2_Click ";
inline constexpr char kPushButton3Click[] = "in Braidmill2021/08/31.Form1.PushButton3_Click ";
inline constexpr char kPushButton4Click[] = "in Braidmill2021/08/31.Form1.PushButton4_Click ";
inline constexpr char kPushButton5Click[] = "in Braidmill2021/08/31.Form1.PushButton5_Click ";
inline constexpr char kPushButton6Click[] = "in Braidmill2021/08/31.Form1.PushButton6_Click ";
inline constexpr char kPushButton7Click[] = "in Braidmill2021/08/31.Form1.PushButton7_Click ";
inline constexpr char kPushButton8Click[] = "in Braidmill2021/08/31.Form1.PushButton8_Click ";
inline constexpr char kJoinFilesFSO[] = "in Braidmill2021/08/31.Main.JoinFilesFSO ";
inline constexpr char kGetSubDirectories2016[] =
    "in Corvelle2021/08/31.AddFolder.GetSubDirectories2016 ";
}  // namespace procedure

// The text of an error report: the description, CR LF, the procedure id, "at line " and the
// line number, two bare CRs, and the request to send a screenshot to the support address.
std::string ComposeErrorReport(std::string_view description, std::string_view procedure_id,
                               int line);

// The parts of the failure being handled; a failure that names no file is taken to concern
// `path` (which may be empty too).
FailureParts CurrentFailure(std::string_view path = {});

// The description an error report shows for the failure being handled.
std::string DescribeCurrentFailure();

// The error trap of one operation. Statements are numbered 100, 102, ..., no two of one
// operation alike; a failure in a statement (or in anything it calls) is reported with the
// operation's id and that number, the statement is abandoned, and the operation goes on with the
// next. The numbers were first given in the order the statements are written, and a statement
// added later took the next number after the last, so they need not rise down the source. The
// numbers a report can quote skip some values: a jump (an else, the end of a loop or a branch)
// and a loop's head took a number too, but run nothing that could fail.
// Each number is written as an integer literal where the trap is told it, so the number a
// report quotes can be searched for in the source.
class ErrorTrap {
 public:
  ErrorTrap(ErrorReportSink& sink, std::string_view procedure_id)
      : sink_(sink), procedure_id_(procedure_id) {}

  // Runs statement `line`. True when it completed, false when it failed and was reported.
  template <class Statement>
  bool Run(int line, Statement&& statement) {
    line_ = line;
    try {
      statement();
      return true;
    } catch (...) {
      ReportCurrentFailure();
      return false;
    }
  }

  // Runs statement `line` as Run does, a statement that writes the join's output
  // `output_path`: its failures are the output's (ReportOutputFailure).
  template <class Statement>
  bool RunOnOutput(int line, std::string_view output_path, Statement&& statement) {
    line_ = line;
    try {
      statement();
      return true;
    } catch (...) {
      ReportOutputFailure(output_path);
      return false;
    }
  }

  // Tests the condition of statement `line`. A failed test is reported and counts as true, so
  // the statement's first branch runs.
  template <class Condition>
  bool Test(int line, Condition&& condition) {
    line_ = line;
    try {
      return static_cast<bool>(condition());
    } catch (...) {
      ReportCurrentFailure();
      return true;
    }
  }

  // Marks statement `line` as begun, for failures that the operation catches itself.
  void At(int line) { line_ = line; }

  // Reports `description` under the current line.
  void Report(std::string_view description);
  // Reports the failure being handled under the current line; one that names no file is
  // reported as concerning `path` (when given).
  void ReportCurrentFailure(std::string_view path = {});
  // Reports the failure being handled, a failure of the join's output `output_path`, under the
  // current line; one that names no file is reported as concerning the output.
  void ReportOutputFailure(std::string_view output_path);

  // How many reports this trap has shown.
  int reports() const { return reports_; }
  // Where its reports go, for an operation it runs that traps its own failures.
  ErrorReportSink& sink() const { return sink_; }

 private:
  void Show(const FailureParts& failure);

  ErrorReportSink& sink_;
  std::string procedure_id_;
  int line_ = 0;
  int reports_ = 0;
};

}  // namespace weftline
