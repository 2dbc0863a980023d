#pragma once

#include <string>
#include <string_view>

namespace weftline {

// What `program --version` prints: its name and version on the first line (the form that
// manual page tools read), then the copyright and the licence. Ends with a newline.
std::string VersionText(std::string_view program);

}  // namespace weftline
