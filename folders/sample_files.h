#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace weftline {

// The sample folder beside the program: `program_folder` + "/Samples".
std::string SampleFolder(const std::string& program_folder);

// The value to keep as "Snapshot": the paths of the sample folder's files (natural name order,
// joined by "|") scrambled with the codec key; the empty text when the folder is missing or
// holds no file. A listing failure of an existing folder throws Failure.
std::string BuildSampleList(const std::string& program_folder, EventPump& pump);

// Appends to `rows`, in stored order, each path of the stored `snapshot` that still exists and
// that no row holds with exactly that text. Throws Failure("Overflow") for an overlong value.
void AppendSampleFiles(std::string_view snapshot, FileRows& rows, EventPump& pump);

}  // namespace weftline
