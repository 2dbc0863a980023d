#pragma once

#include <string>

namespace weftline {

// Bits of an attribute word. Linux has no system attribute, so kSystem is never set.
namespace attribute {
inline constexpr int kReadOnly = 1;
inline constexpr int kHidden = 2;
inline constexpr int kSystem = 4;
inline constexpr int kDirectory = 16;
inline constexpr int kArchive = 32;
inline constexpr int kAlias = 1024;
}  // namespace attribute

// The attribute word of `path`: directory (links followed), read-only when the owner's write
// bit is clear, hidden when the name starts with ".", alias for a symbolic link, archive for a
// regular file. Trailing separators are ignored. Throws Failure with the system's text when
// the path cannot be examined.
int FileAttributeWord(const std::string& path);

}  // namespace weftline
