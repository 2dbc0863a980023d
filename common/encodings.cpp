/*
 * Holds the table of offered encodings behind KnownEncodings and answers name lookups against it.
 * Each table row points at one of the alias arrays declared above it. FindEncoding folds the
 * wanted name and every candidate the same way, then scans the rows in table order and returns the
 * first row whose name or alias matches. The same order is what KnownEncodings hands out, so
 * moving rows changes both the listed order and which row wins should two ever fold to the same
 * text.
 */
#include "common/encodings.h"

#include <array>
#include <cctype>

namespace weftline {
namespace {

using namespace std::string_view_literals;

// Aliases are written already folded. FindEncoding folds them again, so an alias added with
// capitals or "-" would still match.
constexpr std::array kUtf8Aliases = {"utf8"sv};
constexpr std::array kUtf8MarkAliases = {"utf8bom"sv, "utf8mark"sv, "utf8sig"sv};
constexpr std::array kUtf16LeAliases = {"utf16"sv};
// An empty alias list, for rows found only by their own name. It is typed out because an empty
// braced list gives std::array no element type to deduce.
constexpr std::array<std::string_view, 0> kNone = {};
constexpr std::array k1250 = {"cp1250"sv};
constexpr std::array k1251 = {"cp1251"sv};
constexpr std::array k1252 = {"cp1252"sv};
constexpr std::array k1253 = {"cp1253"sv};
constexpr std::array k1254 = {"cp1254"sv};
constexpr std::array k1255 = {"cp1255"sv};
constexpr std::array k1256 = {"cp1256"sv};
constexpr std::array k1257 = {"cp1257"sv};
constexpr std::array k1258 = {"cp1258"sv};
constexpr std::array k874 = {"cp874"sv, "tis620"sv};
constexpr std::array kLatin1 = {"latin1"sv, "l1"sv, "iso88591"sv};
constexpr std::array kLatin2 = {"latin2"sv, "l2"sv};
constexpr std::array kLatin3 = {"latin3"sv, "l3"sv};
constexpr std::array kLatin4 = {"latin4"sv, "l4"sv};
constexpr std::array kCyrillic = {"cyrillic"sv};
constexpr std::array kArabic = {"arabic"sv};
constexpr std::array kGreek = {"greek"sv};
constexpr std::array kHebrew = {"hebrew"sv};
constexpr std::array kLatin5 = {"latin5"sv, "l5"sv};
constexpr std::array kLatin6 = {"latin6"sv, "l6"sv};
constexpr std::array kLatin7 = {"latin7"sv, "l7"sv};
constexpr std::array kLatin8 = {"latin8"sv, "l8"sv};
constexpr std::array kLatin9 = {"latin9"sv, "l9"sv};
constexpr std::array kLatin10 = {"latin10"sv, "l10"sv};
constexpr std::array kKoi8r = {"koi8"sv};
constexpr std::array k866 = {"cp866"sv, "866"sv};
constexpr std::array kGb = {"gbk"sv, "gb2312"sv, "cp936"sv, "euccn"sv};
constexpr std::array kBig5 = {"cp950"sv};
constexpr std::array kSjis = {"sjis"sv, "cp932"sv, "mskanji"sv, "windows31j"sv};
constexpr std::array kEucJp = {"eucjp"sv};
constexpr std::array kEucKr = {"euckr"sv, "cp949"sv, "uhc"sv};

// Windows' Thai code page is TIS-620 with a few more characters, and GB18030 holds GBK and
// GB2312: one entry reads each family.
constexpr Encoding kEncodings[] = {
    {"UTF-8", "Unicode", "UTF-8", "UTF-8", "UTF-8", "", kUtf8Aliases},
    {"UTF-8-BOM", "Unicode", "UTF-8 with mark", "UTF-8", "UTF-8", "\xEF\xBB\xBF", kUtf8MarkAliases},
    {"UTF-16LE", "Unicode", "UTF-16 LE", "UTF-16LE", "UTF-16LE", "\xFF\xFE", kUtf16LeAliases},
    {"UTF-16BE", "Unicode", "UTF-16 BE", "UTF-16BE", "UTF-16BE", "\xFE\xFF", kNone},
    {"UTF-32LE", "Unicode", "UTF-32 LE", "UTF-32LE", "", "", kNone},
    {"UTF-32BE", "Unicode", "UTF-32 BE", "UTF-32BE", "", "", kNone},
    {"WINDOWS-1252", "Western European", "Windows-1252", "WINDOWS-1252", "WINDOWS-1252", "", k1252},
    {"ISO-8859-1", "Western European", "ISO-8859-1", "ISO-8859-1", "ISO-8859-1", "", kLatin1},
    {"ISO-8859-15", "Western European", "ISO-8859-15", "ISO-8859-15", "ISO-8859-15", "", kLatin9},
    {"ISO-8859-14", "Celtic", "ISO-8859-14", "ISO-8859-14", "ISO-8859-14", "", kLatin8},
    {"WINDOWS-1250", "Central European", "Windows-1250", "WINDOWS-1250", "WINDOWS-1250", "", k1250},
    {"ISO-8859-2", "Central European", "ISO-8859-2", "ISO-8859-2", "ISO-8859-2", "", kLatin2},
    {"ISO-8859-16", "South-Eastern European", "ISO-8859-16", "ISO-8859-16", "ISO-8859-16", "",
     kLatin10},
    {"ISO-8859-3", "South European", "ISO-8859-3", "ISO-8859-3", "ISO-8859-3", "", kLatin3},
    {"WINDOWS-1257", "Baltic", "Windows-1257", "WINDOWS-1257", "WINDOWS-1257", "", k1257},
    {"ISO-8859-4", "Baltic", "ISO-8859-4", "ISO-8859-4", "ISO-8859-4", "", kLatin4},
    {"ISO-8859-13", "Baltic", "ISO-8859-13", "ISO-8859-13", "ISO-8859-13", "", kLatin7},
    {"ISO-8859-10", "Nordic", "ISO-8859-10", "ISO-8859-10", "ISO-8859-10", "", kLatin6},
    {"WINDOWS-1251", "Cyrillic", "Windows-1251", "WINDOWS-1251", "WINDOWS-1251", "", k1251},
    {"KOI8-R", "Cyrillic", "KOI8-R", "KOI8-R", "KOI8-R", "", kKoi8r},
    {"KOI8-U", "Cyrillic", "KOI8-U", "KOI8-U", "KOI8-U", "", kNone},
    {"IBM866", "Cyrillic", "IBM866", "IBM866", "IBM866", "", k866},
    {"ISO-8859-5", "Cyrillic", "ISO-8859-5", "ISO-8859-5", "ISO-8859-5", "", kCyrillic},
    {"WINDOWS-1253", "Greek", "Windows-1253", "WINDOWS-1253", "WINDOWS-1253", "", k1253},
    {"ISO-8859-7", "Greek", "ISO-8859-7", "ISO-8859-7", "ISO-8859-7", "", kGreek},
    {"WINDOWS-1254", "Turkish", "Windows-1254", "WINDOWS-1254", "WINDOWS-1254", "", k1254},
    {"ISO-8859-9", "Turkish", "ISO-8859-9", "ISO-8859-9", "ISO-8859-9", "", kLatin5},
    {"WINDOWS-1255", "Hebrew", "Windows-1255", "WINDOWS-1255", "WINDOWS-1255", "", k1255},
    {"ISO-8859-8", "Hebrew", "ISO-8859-8", "ISO-8859-8", "ISO-8859-8", "", kHebrew},
    {"WINDOWS-1256", "Arabic", "Windows-1256", "WINDOWS-1256", "WINDOWS-1256", "", k1256},
    {"ISO-8859-6", "Arabic", "ISO-8859-6", "ISO-8859-6", "ISO-8859-6", "", kArabic},
    {"WINDOWS-1258", "Vietnamese", "Windows-1258", "WINDOWS-1258", "WINDOWS-1258", "", k1258},
    {"WINDOWS-874", "Thai", "Windows-874", "CP874", "CP874", "", k874},
    {"ISO-8859-11", "Thai", "ISO-8859-11", "ISO-8859-11", "ISO-8859-11", "", kNone},
    {"GB18030", "Chinese Simplified", "GB18030", "GB18030", "GB18030", "", kGb},
    {"BIG5", "Chinese Traditional", "Big5", "CP950", "CP950", "", kBig5},
    {"SHIFT_JIS", "Japanese", "Shift_JIS", "CP932", "CP932", "", kSjis},
    {"EUC-JP", "Japanese", "EUC-JP", "EUC-JP", "EUC-JP", "", kEucJp},
    {"ISO-2022-JP", "Japanese", "ISO-2022-JP", "ISO-2022-JP", "ISO-2022-JP", "", kNone},
    {"EUC-KR", "Korean", "EUC-KR", "CP949", "CP949", "", kEucKr},
};

// `name` in lower case without "-", "_" and blanks: the form names are compared in.
std::string Folded(std::string_view name) {
  // Each call builds a fresh string, and FindEncoding calls this for every name and alias it
  // compares.
  std::string folded;
  for (const char c : name) {
    // Only these four separators are dropped; dots and other punctuation stay. "Latin-1" folds to
    // "latin1", but "iso8859.1" keeps its dot and matches nothing.
    if (c == '-' || c == '_' || c == ' ' || c == '\t') continue;
    // The byte is cast to unsigned char because passing a negative char, a byte above 0x7F, to
    // tolower is undefined. tolower follows the current C locale.
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

}  // namespace

// The span views the static array, so it and every pointer FindEncoding returns stay valid for the
// whole run.
std::span<const Encoding> KnownEncodings() { return kEncodings; }

const Encoding* FindEncoding(std::string_view name) {
  const std::string wanted = Folded(name);
  // A name that is empty or only separators ("--", " ") folds to "" and is refused before any
  // scan.
  if (wanted.empty()) return nullptr;
  // The first row that matches wins. For "CP1252", which folds to "cp1252", no row's name matches,
  // but the WINDOWS-1252 row's alias does, so that row is returned.
  for (const Encoding& encoding : kEncodings) {
    // A row's own name is checked before its aliases. "Windows-1252" folds to "windows1252", the
    // same as the WINDOWS-1252 name.
    if (Folded(encoding.name) == wanted) return &encoding;
    for (const std::string_view alias : encoding.aliases) {
      if (Folded(alias) == wanted) return &encoding;
    }
  }
  // Reached when no row's name or alias folds to the wanted text.
  return nullptr;
}

}  // namespace weftline
