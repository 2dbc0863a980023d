/*
 * Tests ComposeErrorReport and ErrorTrap. A report joins the reason, an "in … at line N" locator
 * and the support request, with CR LF after the reason and two bare CRs before the request.
 * ErrorTrap runs a statement through Run or a condition through Test and reports a throw to its
 * sink, and later calls still run, so one trap reports many failures, each with its own line.
 * Sinks also receive FailureParts: kind, system error, reason, path and whether the failure
 * concerns the output, which only RunOnOutput and ReportOutputFailure set.
 */
#include "host/error_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "common/failure.h"
#include "tests/support/test_window.h"
#include "weftline_config.h"

namespace weftline {
namespace {

TEST(ComposeErrorReport, JoinsTheBlocksWithCrLfAndTwoBareCrs) {
  EXPECT_EQ(ComposeErrorReport("Permission denied", procedure::kPushButton3Click, 118),
            std::string("Permission denied\r\n"
                        "in Braidmill2021/08/31.Form1.PushButton3_Click at line 118\r\r"
                        "Please email screenshot of this message to ") +
                config::kSupportAddress);
}

TEST(ErrorTrap, AbandonsTheFailedStatementAndGoesOnWithTheNext) {
  testing::TestWindow window;
  ErrorTrap trap(window, procedure::kFormLoad);
  int value = 5;
  bool later_ran = false;
  // Run returns false when the statement throws; the rest of it is abandoned, so value stays 5.
  EXPECT_FALSE(trap.Run(100, [&] {
    throw Failure("Type mismatch");
    value = 7;  // never reached
  }));
  EXPECT_TRUE(trap.Run(102, [&] { later_ran = true; }));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(later_ran);
  ASSERT_EQ(window.reports.size(), 1u);
  // The text before the first CR is the reason alone.
  EXPECT_EQ(window.reports[0].substr(0, window.reports[0].find('\r')), "Type mismatch");
  EXPECT_NE(window.reports[0].find("Form1.Form_Load at line 100\r\r"), std::string::npos);
}

TEST(ErrorTrap, AFailedConditionRunsTheThenBranch) {
  testing::TestWindow window;
  ErrorTrap trap(window, procedure::kFormLoad);
  // A throwing condition counts as true and is reported; a condition returning false gives false
  // with no report.
  EXPECT_TRUE(trap.Test(164, [&]() -> bool { throw Failure("Overflow"); }));
  EXPECT_FALSE(trap.Test(166, [] { return false; }));
  ASSERT_EQ(window.reports.size(), 1u);
  EXPECT_NE(window.reports[0].find("at line 164"), std::string::npos);
}

TEST(ErrorTrap, ReportsEveryFailureWithItsOwnLine) {
  testing::TestWindow window;
  ErrorTrap trap(window, procedure::kPushButton6Click);
  trap.Run(100, [] { throw Failure("first"); });
  trap.Run(102, [] {});
  // A std::runtime_error is reported like a Failure, with its what() text as the reason.
  trap.Run(104, [] { throw std::runtime_error("second"); });
  ASSERT_EQ(window.reports.size(), 2u);
  EXPECT_NE(window.reports[0].find("first\r\n"), std::string::npos);
  EXPECT_NE(window.reports[0].find("at line 100"), std::string::npos);
  EXPECT_NE(window.reports[1].find("second\r\n"), std::string::npos);
  EXPECT_NE(window.reports[1].find("at line 104"), std::string::npos);
  EXPECT_EQ(trap.reports(), 2);
}

TEST(ErrorTrap, ReportsLineZeroBeforeAnyStatement) {
  testing::TestWindow window;
  ErrorTrap trap(window, procedure::kJoinFilesFSO);
  trap.Report("early");
  EXPECT_NE(window.reports[0].find("Main.JoinFilesFSO at line 0\r\r"), std::string::npos);
}

TEST(ErrorTrap, NamesTheFileAFailureConcerns) {
  // A sink that keeps the parts as well as the composed report.
  struct PartsSink : ErrorReportSink {
    // This sink keeps each report, plus path and reason joined by '|'.
    void ShowFailure(std::string_view report, const FailureParts& failure) override {
      reports.emplace_back(report);
      parts.push_back(failure.path + "|" + failure.reason);
    }
    std::vector<std::string> reports, parts;
  } sink;
  ErrorTrap trap(sink, procedure::kPushButton8Click);
  // Named where the failure is raised; named by the caller that knows the file; named by
  // neither.
  trap.Run(140, [] { throw SystemFailure(EACCES, "/home/user/notes/b.txt"); });
  // AboutPath supplies the path when the failure carries none.
  trap.Run(146, [] { AboutPath("/data/in.txt", [] { throw SystemFailure(ENOENT); }); });
  trap.Run(150, [] {
    // With nested AboutPath calls, the innermost path is the one kept.
    AboutPath("/outer", [] { AboutPath("/inner", [] { throw Failure("Not a regular file"); }); });
  });
  trap.Run(152, [] { throw Failure("Overflow"); });
  ASSERT_EQ(sink.reports.size(), 4u);
  // With a path, the first block reads "reason: path"; without one, only the reason appears, as
  // the last report shows.
  EXPECT_EQ(sink.reports[0].substr(0, sink.reports[0].find('\r')),
            "Permission denied: /home/user/notes/b.txt");
  EXPECT_NE(sink.reports[0].find("PushButton8_Click at line 140\r\rPlease"), std::string::npos);
  EXPECT_EQ(sink.parts, (std::vector<std::string>{
                            "/home/user/notes/b.txt|Permission denied",
                            "/data/in.txt|No such file or directory",
                            "/inner|Not a regular file",
                            "|Overflow",
                        }));
  EXPECT_EQ(sink.reports[3].substr(0, sink.reports[3].find('\r')), "Overflow");
}

TEST(ErrorTrap, HandsOnTheKindAndTheSystemErrorOfEachFailure) {
  // What the sink gets lets a front choose its words without reading the reason back.
  struct Case {
    const char* name;
    std::function<void()> fail;
    FailureKind kind;
    int error;  // 0: none
    std::string reason, path;
  } cases[] = {
      {"a system call", [] { throw SystemFailure(ENOSPC, "/out/joined.txt"); },
       FailureKind::kSystem, ENOSPC, "No space left on device", "/out/joined.txt"},
      {"a system call named by the caller",
       [] { AboutPath("/in/a.txt", [] { throw SystemFailure(EACCES); }); }, FailureKind::kSystem,
       EACCES, "Permission denied", "/in/a.txt"},
      {"the output as input",
       [] { AboutPath("/in/b.txt", [] { throw Failure(FailureKind::kInputIsOutput); }); },
       FailureKind::kInputIsOutput, 0, "The file to join is the output file", "/in/b.txt"},
      {"a file that changed", [] { throw Failure(FailureKind::kChangedWhileJoined, "/in/c"); },
       FailureKind::kChangedWhileJoined, 0, "Changed while it was being joined", "/in/c"},
      {"a reason of its own", [] { throw Failure("Not a regular file", "/dev/null"); },
       FailureKind::kOther, 0, "Not a regular file", "/dev/null"},
      {"no Failure at all", [] { throw std::runtime_error("odd"); }, FailureKind::kOther, 0, "odd",
       ""},
  };
  for (const Case& c : cases) {
    testing::TestWindow window;
    ErrorTrap trap(window, procedure::kPushButton8Click);
    trap.Run(146, c.fail);
    ASSERT_EQ(window.failures.size(), 1u) << c.name;
    const FailureParts& got = window.failures[0];
    EXPECT_EQ(got.kind, c.kind) << c.name;
    // Failures without a system error carry the value 0.
    EXPECT_EQ(got.error.value(), c.error) << c.name;
    if (c.error != 0) {
      // System errors use the system category, so they compare with std::errc values.
      EXPECT_EQ(got.error.category(), std::system_category()) << c.name;
    }
    EXPECT_EQ(got.reason, c.reason) << c.name;
    EXPECT_EQ(got.path, c.path) << c.name;
    // Run alone never marks a failure as the output's.
    EXPECT_FALSE(got.of_output) << c.name;
  }
}

TEST(ErrorTrap, MarksTheFailuresOfTheOutputAsSuch) {
  testing::TestWindow window;
  ErrorTrap trap(window, procedure::kJoinFilesFSO);
  // An input whose path is spelled as the output's is still an input.
  trap.Run(102, [] { throw Failure(FailureKind::kInputIsOutput, "/out/joined.txt"); });
  // RunOnOutput supplies the output's path and marks the failure as the output's.
  trap.RunOnOutput(136, "/out/joined.txt", [] { throw SystemFailure(ENOSPC); });
  try {
    throw SystemFailure(EIO);
  } catch (...) {
    // Called inside a catch, this reports the exception in flight as an output failure.
    trap.ReportOutputFailure("/out/joined.txt");
  }
  ASSERT_EQ(window.failures.size(), 3u);
  EXPECT_FALSE(window.failures[0].of_output);
  EXPECT_TRUE(window.failures[1].of_output);
  EXPECT_EQ(window.failures[1].path, "/out/joined.txt");
  EXPECT_EQ(window.failures[1].error, std::errc::no_space_on_device);
  EXPECT_TRUE(window.failures[2].of_output);
  EXPECT_EQ(window.reports[1].substr(0, window.reports[1].find('\r')),
            "No space left on device: /out/joined.txt");
  EXPECT_NE(window.reports[1].find("JoinFilesFSO at line 136\r\r"), std::string::npos);
}

}  // namespace
}  // namespace weftline
