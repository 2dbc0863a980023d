#include "engine/vertical_join.h"

#include <algorithm>

#include "common/failure.h"
#include "common/paths.h"
#include "engine/error_report.h"
#include "engine/text_stream.h"

namespace weftline {
namespace {

// Statement numbers of the join, as its report quotes them.
enum Line {
  kOpenOutput = 100,
  kOpenInput = 102,
  kLoopTest = 104,
  kStatus = 108,
  kReadForFilter = 110,
  kWriteUnlessBlank = 112,
  kCopyLine = 114,
  kAddEnter = 116,
  kCloseInput = 118,
  kCloseOutput = 120,
};

bool IsAllSpaces(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

}  // namespace

void JoinFilesFSO(const std::string& input, const std::string& output, long file_position,
                  bool add_enter, bool remove_blank, JoinWindow& window, Pacer& pacer) {
  ErrorTrap trap(window, procedure::kJoinFilesFSO);
  try {
    trap.At(kOpenOutput);
    TextStream out = TextStream::OpenTextFile(
        output, file_position <= 1 ? IoMode::kForWriting : IoMode::kForAppending, true);
    trap.At(kOpenInput);
    // The output is UTF-8: a UTF-16 or UTF-32 file is decoded by its mark, others are copied.
    TextStream in = TextStream::OpenTextFileByMark(input);
    // Reading the file being written would grow it without end.
    if (SameFile(in.fd(), out.fd())) throw Failure("The file to join is the output file");
    const std::string name = FileNameFromPath(input);
    long counter = 0;
    while (trap.At(kLoopTest), !in.AtEndOfStream()) {
      if (++counter % 1000 == 0) {
        trap.At(kStatus);
        window.SetProgressText("Processing string " + std::to_string(counter) + " in file " + name);
        if (pacer.Due()) {
          out.Flush();  // what is on disk is complete whenever others get to look
          pacer.Yield();
        }
      }
      if (remove_blank) {
        trap.At(kReadForFilter);
        const std::string_view line = in.ReadLine();
        trap.At(kWriteUnlessBlank);
        if (!IsAllSpaces(line)) out.WriteLine(line);
      } else {
        trap.At(kCopyLine);
        out.WriteLine(in.ReadLine());
      }
    }
    trap.At(kAddEnter);
    if (add_enter) out.WriteBlankLines(1);
    trap.At(kCloseInput);
    in.Close();
    trap.At(kCloseOutput);
    out.Close();
  } catch (...) {
    trap.Report(DescribeCurrentFailure());
  }
}

}  // namespace weftline
