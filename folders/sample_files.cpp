#include "folders/sample_files.h"

#include "common/codepage.h"
#include "common/paths.h"
#include "folders/codec.h"
#include "folders/file_listing.h"
#include "weftline_config.h"

namespace weftline {

std::string SampleFolder(const std::string& program_folder) { return program_folder + "/Samples"; }

std::string BuildSampleList(const std::string& program_folder, EventPump& pump) {
  const std::string folder = SampleFolder(program_folder);
  // A missing sample folder is simply an empty list.
  if (!FolderExists(folder)) return {};
  const std::vector<std::string> names = ListFilesInFolder(folder, "*.*");
  std::string plain;
  for (std::size_t i = 1; i < names.size(); ++i) {
    // The list's rows are text: a name in another encoding could not be shown.
    if (!IsValidUtf8(names[i])) continue;
    if (!plain.empty()) plain += '|';
    plain += folder + "/" + names[i];
  }
  return ScrambleText(plain, config::kCodecKey, pump);
}

void AppendSampleFiles(std::string_view snapshot, FileRows& rows, EventPump& pump) {
  const std::string plain = UnscrambleText(snapshot, config::kCodecKey, pump);
  // Stopped while the list was read back: no sample is added.
  if (plain.empty() || pump.StopRequested()) return;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = plain.find('|', start);
    const std::string entry =
        plain.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (PathExists(entry) && !IsPathInList(rows, entry)) rows.AppendRow(entry);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
}

}  // namespace weftline
