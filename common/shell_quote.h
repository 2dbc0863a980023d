#pragma once

#include <string>
#include <string_view>

namespace weftline {

// True when `name` holds something that a terminal acts on or cannot show as it is: a byte
// below 0x20, DEL (0x7F), a C1 control (U+0080..U+009F) or bytes that are not valid UTF-8.
bool NeedsShellQuoting(std::string_view name);

// `name` as it may be shown on a terminal: unchanged when it needs no quoting, otherwise in
// $'...' quoting that a shell reads back as the same bytes ($'a\nb', $'\033]0;x\a'): \a \b \t
// \n \v \f \r for those controls, three-digit octal for every other byte that needs it, and
// \\ and \' for the backslash and the quote. Every other character stays as it is.
std::string ShellQuoted(std::string_view name);

}  // namespace weftline
