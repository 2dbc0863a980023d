#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace weftline {

// The controls of a join whose result goes somewhere else than the window's output, such as a
// preview: it asks `window` for the rows, the choices and the yields, and shows neither
// progress nor failures.
class QuietJoinWindow : public JoinControls {
 public:
  explicit QuietJoinWindow(JoinControls& window) : window_(window) {}

  void DoEvents() override { window_.DoEvents(); }
  void Repaint() override { window_.Repaint(); }
  std::chrono::nanoseconds YieldInterval() const override { return window_.YieldInterval(); }
  bool StopRequested() const override { return window_.StopRequested(); }
  int RowCount() override { return window_.RowCount(); }
  std::string RowText(int row) override { return window_.RowText(row); }
  std::string OutputFolderText() override { return window_.OutputFolderText(); }
  bool IsVerticalSelected() override { return window_.IsVerticalSelected(); }
  bool IsHorizontalSelected() override { return window_.IsHorizontalSelected(); }
  bool IsAddEnterOn() override { return window_.IsAddEnterOn(); }
  bool IsRemoveBlankOn() override { return window_.IsRemoveBlankOn(); }
  std::optional<std::string> SelectedSeparator() override { return window_.SelectedSeparator(); }
  JoinOptions Options() override { return window_.Options(); }
  void SetProgressValue(double) override {}
  void SetProgressText(const UserText&) override {}
  void SetBusyPointer(bool) override {}
  void ShowFailure(std::string_view, const FailureParts&) override {}

 protected:
  JoinControls& window() { return window_; }

 private:
  JoinControls& window_;
};

}  // namespace weftline
