#include "engine/horizontal_join.h"

#include <vector>

#include "common/failure.h"
#include "common/paths.h"
#include "engine/join_progress.h"
#include "engine/text_file_reader.h"

namespace weftline {
namespace {

// One input file's lines and the separator in force when they were added to the rows.
struct Column {
  LineArray lines;
  std::string separator;
};

}  // namespace

void WriteOutputRow(std::string_view text, const std::string& path, long row, bool unicode,
                    std::optional<TextStream>& stream) {
  if (row <= 1 || !stream) {
    stream.reset();
    stream = TextStream::OpenTextFile(path, row <= 1 ? IoMode::kForWriting : IoMode::kForAppending,
                                      true, unicode);
  }
  stream->Write(text);
}

bool JoinFilesHorizontal(const std::string& output_path, JoinWindow& window, ErrorTrap& trap,
                         Pacer& pacer) {
  TextFileReader reader;
  std::vector<Column> columns;
  std::string separator;

  // Gathering: read every file whole, remembering its separator.
  const int count = window.RowCount();
  for (int i = 1; i <= count; ++i) {
    try {
      const std::string path = window.RowText(i);
      ShowFileShare(window, i);
      window.SetProgressText(ProcessingText(path));
      pacer.MaybeYield();
      window.SetBusyPointer(true);
      if (SameFile(path, output_path)) throw Failure("The file to join is the output file", path);
      LineArray lines = AboutPath(path, [&] { return reader.ReadFileLines(path); });
      // Lines after the first file's go onto existing rows: the separator is read then.
      if (!columns.empty()) {
        if (std::optional<std::string> chosen = window.SelectedSeparator()) separator = *chosen;
      }
      columns.push_back({std::move(lines), separator});
    } catch (...) {
      trap.ReportCurrentFailure();
    }
  }

  // Writing: row j holds line j of every file that still has one.
  std::vector<std::size_t> active;
  for (std::size_t k = 0; k < columns.size(); ++k) active.push_back(k);
  const bool unicode = reader.UnicodeFlag();
  const std::string status_suffix = " in file " + FileNameFromPath(output_path);
  std::optional<TextStream> out;
  std::string row;
  try {
    for (std::size_t j = 0; !active.empty(); ++j) {
      if (pacer.DueInLoop()) {
        if (out) out->Flush();
        pacer.Yield();
      }
      row.clear();
      std::size_t keep = 0;
      for (std::size_t a = 0; a < active.size(); ++a) {
        const Column& column = columns[active[a]];
        if (a > 0) row += column.separator;
        row += column.lines[j];
        if (column.lines.size() > j + 1) active[keep++] = active[a];
      }
      active.resize(keep);
      row += "\r\n";
      WriteOutputRow(row, output_path, static_cast<long>(j) + 1, unicode, out);
      if (j % 1000 == 0)
        window.SetProgressText("Processing string " + std::to_string(j) + status_suffix);
    }
    if (out) out->Close();
  } catch (...) {
    trap.ReportCurrentFailure(output_path);
    return false;
  }
  return true;
}

}  // namespace weftline
