// Measures what the status texts and yields cost the joins: the same join with a host that
// keeps every status text and yields at the window's pace, and with one that ignores both.
//   weftline-bench-engine vertical|horizontal OUTPUT_FOLDER FILE...
// With "preview-" before the direction it times the preview of the first 200 rows instead.
//   weftline-bench-engine preview-vertical|preview-horizontal OUTPUT_FOLDER FILE...
// "encode" runs one vertical join that reads unmarked files as FROM ("auto" detects them) and
// writes TO, with the window's host, for a front that has no options for encodings.
//   weftline-bench-engine encode FROM TO OUTPUT_FOLDER FILE...
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/join_preview.h"
#include "engine/start_joining.h"

namespace {

// Plays every part of the join's front.
class BenchWindow : public weftline::JoinRequest,
                    public weftline::JoinProgress,
                    public weftline::EventPump,
                    public weftline::ErrorReportSink,
                    public weftline::JoinMessages {
 public:
  BenchWindow(std::vector<std::string> rows, std::string folder, bool horizontal, bool quiet)
      : rows_(std::move(rows)),
        folder_(std::move(folder)),
        horizontal_(horizontal),
        quiet_(quiet) {}
  int RowCount() override { return static_cast<int>(rows_.size()); }
  std::string RowText(int row) override { return rows_[row - 1]; }
  std::string OutputFolderText() override { return folder_; }
  bool IsVerticalSelected() override { return !horizontal_; }
  bool IsHorizontalSelected() override { return horizontal_; }
  bool IsAddEnterOn() override { return false; }
  bool IsRemoveBlankOn() override { return false; }
  std::optional<std::string> SelectedSeparator() override { return std::string(","); }
  weftline::JoinOptions Options() override { return options_; }
  weftline::JoinOptions options_;
  void SetProgressValue(double percent) override { percent_ = percent; }
  void SetProgressText(const weftline::UserText& text) override {
    if (!quiet_) text_ = text.text();
  }
  void SetBusyPointer(bool) override {}
  void ShowMessage(const weftline::UserText&) override {}
  void ShowFailure(std::string_view text, const weftline::FailureParts&) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  void DoEvents() override { ++yields_; }
  std::chrono::nanoseconds YieldInterval() const override {
    // The quiet host never wants a yield; the other one at the window's pace.
    return quiet_ ? std::chrono::hours(1) : EventPump::YieldInterval();
  }
  long yields() const { return yields_; }

 private:
  std::vector<std::string> rows_;
  std::string folder_;
  bool horizontal_, quiet_;
  double percent_ = 0;
  std::string text_;
  long yields_ = 0;
};

double TimeJoin(const std::vector<std::string>& rows, const std::string& folder, bool horizontal,
                bool quiet) {
  BenchWindow window(rows, folder, horizontal, quiet);
  // Every run starts without an output, so none pays for deleting the one before.
  ::unlink((folder + "/joined.txt").c_str());
  const auto start = std::chrono::steady_clock::now();
  weftline::StartJoiningCommand().Run(window);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of five previews of the first 200 rows, in seconds, as the window asks for them.
double TimePreview(const std::vector<std::string>& rows, const std::string& folder,
                   bool horizontal) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    BenchWindow window(rows, folder, horizontal, false);
    const auto start = std::chrono::steady_clock::now();
    const weftline::JoinPreview preview = weftline::PreviewJoin(window, window, 200);
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (preview.rows.size() != 200)
      std::fprintf(stderr, "preview gave %zu rows\n", preview.rows.size());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s vertical|horizontal OUTPUT_FOLDER FILE...\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "encode" && argc >= 6) {
    BenchWindow window(std::vector<std::string>(argv + 5, argv + argc), argv[4], false, false);
    const std::string from = argv[2];
    window.options_.read_mode =
        from == "auto" ? weftline::ReadEncoding::kDetect : weftline::ReadEncoding::kNamed;
    window.options_.read_encoding = from;
    window.options_.write_encoding = argv[3];
    return weftline::StartJoiningCommand().Run(window) == weftline::JoinOutcome::kDone ? 0 : 1;
  }
  const bool horizontal = mode.ends_with("horizontal");
  const std::string folder = argv[2];
  const std::vector<std::string> rows(argv + 3, argv + argc);
  if (mode.starts_with("preview-")) {
    std::printf("%s_seconds %.3f\n", argv[1], TimePreview(rows, folder, horizontal));
    return 0;
  }
  // Alternate the two hosts and keep the best of five each, to see past the page cache's noise.
  double with = 1e9, without = 1e9;
  for (int round = 0; round < 5; ++round) {
    with = std::min(with, TimeJoin(rows, folder, horizontal, false));
    without = std::min(without, TimeJoin(rows, folder, horizontal, true));
  }
  std::printf("%s_status_seconds %.3f\n%s_quiet_seconds %.3f\n%s_status_cost_ratio %.3f\n", argv[1],
              with, argv[1], without, argv[1], with / without);
  return 0;
}
