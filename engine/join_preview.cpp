#include "engine/join_preview.h"

#include <algorithm>

#include "common/paths.h"
#include "engine/horizontal_join.h"
#include "engine/input_decoding.h"
#include "engine/start_joining.h"
#include "engine/text_conversion.h"
#include "engine/text_reading.h"
#include "engine/vertical_join.h"
#include "host/error_report.h"

namespace weftline {
namespace {

// The preview's join shows no progress.
class NoProgress : public JoinProgress {
 public:
  void SetProgressValue(double) override {}
  void SetProgressText(const UserText&) override {}
  void SetBusyPointer(bool) override {}
};

// Keeps the failures of the preview's join as they are.
class ProblemList : public ErrorReportSink {
 public:
  explicit ProblemList(std::vector<FailureParts>& problems) : problems_(problems) {}

  void ShowFailure(std::string_view, const FailureParts& failure) override {
    problems_.push_back(failure);
  }

 private:
  std::vector<FailureParts>& problems_;
};

// How every file of `request` that can be read would be read with `options`, in the list's
// order. A stream is left out: reading its start would take it from the join.
std::vector<FileReading> ReadingsOf(JoinRequest& request, const JoinOptions& options,
                                    Pacer& pacer) {
  // Without conversion only a UTF-16 or UTF-32 mark counts, which the first 4 bytes tell.
  const std::size_t look_at = ConvertsText(options) ? kDetectionSampleSize : 4;
  std::vector<FileReading> readings;
  for (int i = 1; i <= request.RowCount(); ++i) {
    const std::string path = request.RowText(i);
    if (pacer.DueInLoop()) pacer.Yield();
    if (IsStreamInput(path)) continue;
    try {
      const std::string start = ReadInputStart(path, look_at, options.decompress);
      readings.push_back(ReadingFor(path, start, start.size() < look_at, options));
    } catch (...) {
      // The join reports the file that cannot be read.
    }
  }
  return readings;
}

}  // namespace

JoinPreview PreviewJoin(JoinRequest& request, EventPump& pump, int max_rows) {
  JoinPreview preview;
  ProblemList problems(preview.problems);
  NoProgress progress;
  ErrorTrap trap(problems, procedure::kPushButton8Click);
  CheckedRequest checked_request;
  // The output that a join into the window's folder would write, held only to compare the rows
  // with; nothing is written there.
  std::optional<JoinOutput> folder_output;
  preview.refusal = CheckJoinRequest(request, pump, trap, JoinTarget::kMemory, checked_request,
                                     [&](const CheckedRequest& checked) -> const JoinOutput* {
                                       // A missing output folder is no reason here: the preview
                                       // writes nothing there.
                                       const std::optional<std::string> path = RequestedOutputPath(
                                           request.OutputFolderText(), checked.options);
                                       if (!path) return nullptr;
                                       try {
                                         return &folder_output.emplace(*path);
                                       } catch (...) {
                                         return nullptr;
                                       }
                                     });
  folder_output.reset();
  const JoinOptions& options = checked_request.options;
  preview.line_end = options.line_end;
  if (preview.refusal) return preview;

  Pacer pacer(pump);
  JoinOutput output =
      JoinOutput::InMemory(static_cast<std::size_t>(std::max(max_rows, 0)), options.line_end);
  if (checked_request.direction == JoinDirection::kVertical) {
    trap.At(124);
    JoinFilesVertically(output, request, progress, trap, pacer, options);
  } else {
    trap.At(146);
    JoinFilesHorizontal(output, request, progress, trap, pacer, options);
    preview.unicode = output.unicode();
  }
  preview.rows = output.rows();
  preview.more = output.Full();
  preview.readings = ReadingsOf(request, options, pacer);
  if (const Encoding* written = OutputEncodingOf(options)) {
    preview.output_encoding = std::string(written->name);
  } else if (ConvertsText(options) && !preview.unicode) {
    // Converted text is written in UTF-8 unless a UTF-16 file last in the list asks for UTF-16.
    preview.output_encoding = "UTF-8";
  }
  return preview;
}

}  // namespace weftline
