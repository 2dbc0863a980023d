#pragma once

#include <string>

namespace weftline {

// The folder that holds Samples/, x/o.cjs, HAND-M.CUR and drag.ico, given the folder of the
// running executable (absolute, as the system reports it). That folder itself when it holds a
// Samples folder (the build tree, or an unpacked copy); otherwise share/weftline beside the
// executable's parent, as installed (bin/weftline and share/weftline/). Never fails: the
// installed place is given even when it is missing, and the samples are then simply absent.
std::string ProgramFolder(const std::string& executable_folder);

}  // namespace weftline
