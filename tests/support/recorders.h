#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace weftline::testing {

// A pump that yields at every point and can run a test's code there.
class TestPump : public EventPump {
 public:
  void DoEvents() override {
    ++calls;
    if (on_events) on_events();
  }
  std::chrono::nanoseconds YieldInterval() const override { return std::chrono::nanoseconds(0); }
  bool StopRequested() const override { return stop_requested; }
  void WorkBegins() override { ++works_begun; }

  int calls = 0;
  std::function<void()> on_events;
  // Set (by `on_events`, say) to ask the running work to stop.
  bool stop_requested = false;
  int works_begun = 0;
};

// Keeps every error report.
class TestReports : public ErrorReportSink {
 public:
  void ShowFailure(std::string_view report, const FailureParts&) override {
    reports.emplace_back(report);
  }
  std::vector<std::string> reports;
};

// A file list in memory.
class TestRows : public FileRows {
 public:
  void AppendRow(std::string_view text) override { rows.emplace_back(text); }
  int RowCount() const override { return static_cast<int>(rows.size()); }
  std::string RowText(int row) const override { return rows.at(static_cast<std::size_t>(row - 1)); }
  std::vector<std::string> rows;
};

}  // namespace weftline::testing
