#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The encodings that files are read in and the output is written in. Every conversion goes
// through the system's iconv; this list says which of its names the program offers, how the
// window words them, and which name each is converted through.
namespace weftline {

struct Encoding {
  // The name as `iconv -l` spells it: what settings store, the command line prints and reports
  // name ("could not be read as SHIFT_JIS").
  std::string_view name;
  // The script or region it is for, and the name as people write it ("Shift_JIS"): the
  // window lists "Japanese (Shift_JIS)", and notes name it by `shown`.
  std::string_view region;
  std::string_view shown;
  // The iconv name its bytes are decoded from: a superset where programs write one under the
  // name (Windows writes CP932 as Shift_JIS, so "①" decodes).
  std::string_view decode_as;
  // The iconv name text is encoded to for the output; empty when it cannot be written.
  std::string_view encode_as;
  // The mark the output starts with when written in this encoding; empty for none.
  std::string_view output_mark;
  // Other names a user may type, lower case ("latin1", "cp1252", "sjis").
  std::span<const std::string_view> aliases;

  bool writable() const { return !encode_as.empty(); }
  // "Region (shown)", as the window lists it.
  std::string label() const { return std::string(region) + " (" + std::string(shown) + ")"; }
};

// Every encoding offered, in the order the window lists them: Unicode first, then by region.
std::span<const Encoding> KnownEncodings();

// The encoding `name` names: its name or an alias, letter case, "-", "_" and blanks aside
// ("utf8", "Windows-1252", "CP1252", "latin-1"); null when none does.
const Encoding* FindEncoding(std::string_view name);

// The encoding files without a mark are read in under Detect when detection gives none.
inline constexpr std::string_view kDefaultFallbackEncoding = "WINDOWS-1252";

}  // namespace weftline
