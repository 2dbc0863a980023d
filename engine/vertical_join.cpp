#include "engine/vertical_join.h"

#include <algorithm>

#include "common/failure.h"
#include "common/paths.h"
#include "engine/text_stream.h"
#include "host/error_report.h"

namespace weftline {
namespace {

bool IsAllSpaces(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

}  // namespace

bool AppendFileToOutput(const std::string& input, const std::string& output, long file_position,
                        bool add_enter, bool remove_blank, JoinWindow& window, Pacer& pacer) {
  ErrorTrap trap(window, procedure::kJoinFilesFSO);
  // The file that the step under way works on (none while the window is updated): a failure
  // names it, and one of the output ends the whole run.
  const std::string* concerned = &output;
  try {
    trap.At(100);
    TextStream out = TextStream::OpenTextFile(
        output, file_position <= 1 ? IoMode::kForWriting : IoMode::kForAppending, true);
    trap.At(102);
    concerned = &input;
    // The output is UTF-8: a UTF-16 or UTF-32 file is decoded by its mark, others are copied.
    TextStream in = TextStream::OpenTextFileByMark(input);
    // Reading the file being written would grow it without end.
    if (SameFile(in.fd(), out.fd())) throw Failure("The file to join is the output file");
    const std::string name = FileNameFromPath(input);
    long counter = 0;
    while (trap.At(104), !in.AtEndOfStream()) {
      if (++counter % 1000 == 0) {
        trap.At(108);
        concerned = nullptr;
        window.SetProgressText("Processing string " + std::to_string(counter) + " in file " + name);
        if (pacer.Due()) {
          concerned = &output;
          out.Flush();  // what is on disk is complete whenever others get to look
          concerned = nullptr;
          pacer.Yield();
        }
        concerned = &input;
      }
      if (remove_blank) {
        trap.At(110);
        const std::string_view line = in.ReadLine();
        trap.At(112);
        concerned = &output;
        if (!IsAllSpaces(line)) out.WriteLine(line);
        concerned = &input;
      } else {
        trap.At(114);
        const std::string_view line = in.ReadLine();
        concerned = &output;
        out.WriteLine(line);
        concerned = &input;
      }
    }
    trap.At(116);
    concerned = &output;
    if (add_enter) out.WriteBlankLines(1);
    trap.At(118);
    concerned = &input;
    in.Close();
    trap.At(120);
    concerned = &output;
    out.Close();
  } catch (...) {
    trap.ReportCurrentFailure(concerned ? *concerned : std::string());
    return concerned != &output;
  }
  return true;
}

}  // namespace weftline
