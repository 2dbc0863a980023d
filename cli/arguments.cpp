/*
 * Turns the weftline-join command line into a CliRequest plus the list-level settings in Arguments
 * (paths, lists, pattern, output target). getopt_long walks the options, which may sit before,
 * between or after the files, and each case either fills a field or ends the parse with an exit
 * status. Options that belong to one direction are also recorded in one_way, so that
 * WarnOtherDirection can name the ignored ones once the direction is known. Checks that join
 * several options run only after the loop, so the order on the command line never matters for
 * them. A returned value is the status to exit with; nullopt means the join should go ahead.
 */
#include "cli/arguments.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/encodings.h"
#include "common/shell_quote.h"
#include "common/version.h"
#include "folders/folder_import.h"

namespace weftline {
namespace {

// Printed as the first line of --help only; bad usage instead points to --help through BadUsage.
constexpr char kUsage[] = "Usage: weftline-join [OPTION]... (-o FOLDER | --stdout) [--] FILE...\n";

// The option spellings and values listed here must match kOptions, the short-option string and the
// value checks in ParseArguments: for example the four separator kinds and the four line ends
// accepted below.
constexpr char kHelp[] =
    "Joins text files into FOLDER/joined.txt, replacing an earlier result.\n"
    "Options may come before, between or after the FILEs; -- ends them.\n"
    "\n"
    "  -o, --output-folder FOLDER  folder that receives the output (taken as typed)\n"
    "      --output-name NAME      name of the output file in FOLDER (default joined.txt);\n"
    "                              a plain file name, without '/'\n"
    "      --stdout                write the result to standard output instead of a file\n"
    "                              (no FOLDER needed)\n"
    "  -H, --horizontal            put line r of every file side by side on row r\n"
    "                              (default: append the files one after another)\n"
    "  -s, --separator KIND        between files in a horizontal join: none (default),\n"
    "                              space, comma or tab\n"
    "  -c, --custom TEXT           use TEXT as the separator (may be empty)\n"
    "      --align                 horizontal: a file that has run out still gives an empty\n"
    "                              field and its separator (default: later files move left)\n"
    "      --quote                 horizontal: quote fields as CSV: a field that holds the\n"
    "                              separator, a double quote, CR or LF goes in double quotes,\n"
    "                              its double quotes doubled (implies --align; needs a\n"
    "                              separator without double quotes, CR or LF). With a\n"
    "                              separator of several characters, a field that begins\n"
    "                              with its end or ends with its start is quoted too, so\n"
    "                              that every row reads back exactly. Each file's line is one\n"
    "                              field, so a line of a CSV file with several columns\n"
    "                              becomes one quoted field when it holds the separator\n"
    "  -e, --add-enter             write an empty line after each file (vertical)\n"
    "  -r, --remove-blank          leave out empty and all-blank lines (vertical)\n"
    "      --skip-lines N          vertical: leave out the first N lines of every file after\n"
    "                              the first one that gives a line, so a shared header\n"
    "                              appears once (default 0)\n"
    "      --banner[=PATTERN]      vertical: write a line before each file's lines, made from\n"
    "                              PATTERN: {name} the file's name, {path} its path as\n"
    "                              given (a list's line as written), {n} its number from 1\n"
    "                              (default '==> {name} <==')\n"
    "      --line-end END          end every line written with crlf (CR LF, the default), lf\n"
    "                              or cr; or, in a vertical join, keep each line's own end\n"
    "                              (keep): CR LF, LF or CR as in its file, none after a last\n"
    "                              line without one, so that plain files give what cat\n"
    "                              gives. A banner or added empty line then stands on a line\n"
    "                              of its own, ending as the lines near it do\n"
    "      --from-encoding as-is|auto|ENC\n"
    "                              how files without a UTF-16 or UTF-32 mark are read:\n"
    "                              as-is copies their bytes (the default); auto reads a\n"
    "                              file whose first 64 KiB are valid UTF-8 as UTF-8 and\n"
    "                              detects the encoding of any other from its start; ENC\n"
    "                              reads every such file in that encoding. Bytes invalid in\n"
    "                              it become U+FFFD, counted per file on standard error\n"
    "      --fallback-encoding ENC\n"
    "                              with auto: the encoding of a file whose encoding cannot\n"
    "                              be detected (default WINDOWS-1252); such files are named\n"
    "                              on standard error after the run\n"
    "      --to-encoding auto|ENC  the output's encoding: auto (the default) keeps the files'\n"
    "                              bytes as read, UTF-8 for decoded text and UTF-16 after a\n"
    "                              UTF-16 file last in a horizontal join; ENC writes the whole\n"
    "                              output in ENC (UTF-8-BOM, UTF-16LE and UTF-16BE start with\n"
    "                              a mark). A character ENC cannot hold is written as '?',\n"
    "                              counted per file on standard error\n"
    "      --list-encodings        list the encodings ENC may name: name, whether output can\n"
    "                              be written in it, how the window names it, other names.\n"
    "                              Names are matched without regard to case, '-' or '_'\n"
    "                              (utf8, latin1, cp1252, sjis)\n"
    "  -z, --decompress            read files compressed with gzip, bzip2, xz or zstd as the\n"
    "                              text they hold (known by their first bytes; other files\n"
    "                              are read as they are); -x EXT then also takes EXT.gz,\n"
    "                              EXT.bz2, EXT.xz and EXT.zst. A damaged or cut-short\n"
    "                              file gives its whole lines before the damage and is\n"
    "                              reported; so is 'data after the end of the compressed\n"
    "                              text', after the whole text. A file whose decoder alone\n"
    "                              needs more memory than a join allows (a zstd window over\n"
    "                              128 MiB; side by side, an xz dictionary or zstd window\n"
    "                              over 32 MiB) is reported 'needs N MiB of memory to\n"
    "                              decompress; decompress it first' and left out\n"
    "  -x, --extension EXT         take only files ending in .EXT from FOLDER arguments\n"
    "                              (* for every file, the default; '*.EXT' is the same)\n"
    "      --files-from LIST       also join the paths in the file LIST, one a line, after\n"
    "                              the FILE arguments ('-' reads the list from standard input;\n"
    "                              several lists are read in the order given); a list saved\n"
    "                              in the window (.weftlist) is such a file. LIST must be\n"
    "                              UTF-8 text; empty lines are skipped, and a relative path\n"
    "                              is taken from LIST's folder (from the current folder for\n"
    "                              '-', a pipe such as <(find ...) or /dev/fd/N). A line\n"
    "                              naming a folder brings in its tree; one naming a named\n"
    "                              pipe or a device is refused (Not a regular file) without\n"
    "                              being opened\n"
    "  -0, --null                  the paths in LIST end with NUL instead of a line end, and\n"
    "                              may be any bytes (as find -print0 writes them)\n"
    "  -h, --help                  show this help\n"
    "      --version               show the version\n"
    "\n"
    "FILE arguments are joined in the order given, each taken as typed. A FILE '-' is standard\n"
    "input, and a named pipe (such as <(command)) is read as it comes; a horizontal join copies\n"
    "such a stream into a temporary file in $TMPDIR (or /tmp), unnamed from the start, and\n"
    "reads it from there, as it does the text of any file that does not fit its 32 MiB read\n"
    "budget (a compressed one, or one past the room for open files); a file whose copy cannot\n"
    "be written (no space left) is reported and left out. Failures on standard input name it\n"
    "'standard input'. A folder among them brings in every file of its tree (folder by folder,\n"
    "level by level), leaving out names that start with '~' and hidden writable files; a folder\n"
    "walk takes regular files only, and never leaves the folder: a link that leads outside it\n"
    "is left out, with a line on standard error.\n"
    "A FILE that is the output file itself refuses the run; a file that a FOLDER brings in\n"
    "and that is the output file is left out, so the same command can run again. With\n"
    "--stdout the output is the file or pipe that standard output writes to (not a terminal\n"
    "or a device such as /dev/null).\n"
    "\n"
    "An option of one direction given for a join of the other is ignored, and named on\n"
    "standard error: 'weftline-join: -r applies to vertical joins only; ignored'.\n"
    "\n"
    "In a folder where each user may remove only their own files (such as /tmp), another\n"
    "user's old output is never written into: the run is refused.\n"
    "\n"
    "SIGINT (Ctrl+C), SIGTERM or SIGHUP stops the run, also while it waits for a stream: the\n"
    "output file keeps the whole files (or rows) written so far (standard output keeps what it\n"
    "was sent), and the program then ends by that signal. The files joined before a stream are\n"
    "on disk before the run waits on it.\n"
    "\n"
    "An output that cannot be written (a full disk, a quota, an I/O error) is cut back to its\n"
    "whole files or rows, as a stop leaves it, and a line after the failure says what it holds:\n"
    "'PATH holds K of N files' or 'PATH holds the first R rows'; for standard output, which\n"
    "cannot be cut back, 'standard output received B bytes: K of N files whole' (or 'the first R\n"
    "rows whole'), and ', then part of the next' (', then part of the rows after them') when\n"
    "more went out.\n"
    "\n"
    "Exit status: 0 joined, 1 some file or the output failed (reported on standard error;\n"
    "a file that changed while it was read is 'FILE: changed while it was being joined'),\n"
    "2 refused before anything changed, or bad usage.\n";

// `value`, a value the user gave, as a message shows it: in quotes, or in $'...' quoting when
// it holds something a terminal would act on.
std::string Quoted(const std::string& value) {
  // A value that passes the check, such as csv, prints as 'csv', so every message shows where the
  // user's text begins and ends.
  return NeedsShellQuoting(value) ? ShellQuoted(value) : "'" + value + "'";
}

// One line on standard error, so a script's log shows the fault and where to read more.
int BadUsage(const std::string& why) {
  // Returning 2 lets each caller write `return BadUsage(...)` and hand back the usage status that
  // the help text promises.
  std::fprintf(stderr, "weftline-join: %s (see 'weftline-join --help')\n", why.c_str());
  return 2;
}

// One line on standard error about an encoding's name that cannot be used, pointing to the list.
int BadEncoding(const std::string& why) {
  // Same status as BadUsage; kept apart only so the hint points to the list of names rather than
  // the help.
  std::fprintf(stderr, "weftline-join: %s (see 'weftline-join --list-encodings')\n", why.c_str());
  return 2;
}

// The encoding `value` names for `option`; null, with the usage error told, when it names none.
const Encoding* NamedEncoding(const char* option, const std::string& value) {
  // The error is printed here, so callers only return 2 on null and must not print a second
  // message.
  const Encoding* encoding = FindEncoding(value);
  if (encoding == nullptr) BadEncoding("unknown encoding " + Quoted(value) + " for " + option);
  return encoding;
}

// Prints every encoding offered, one a line, in columns: its name, whether output can be
// written in it, its label in the window, and the other names it is known by.
void ListEncodings() {
  // First pass only measures the widest name and widest label, so the second pass can pad every
  // line to the same columns.
  std::size_t name_width = 0, label_width = 0;
  for (const Encoding& encoding : KnownEncodings()) {
    name_width = std::max(name_width, encoding.name.size());
    label_width = std::max(label_width, encoding.label().size());
  }
  for (const Encoding& encoding : KnownEncodings()) {
    std::string line(encoding.name);
    // Pads the name to the widest name plus two spaces: with a widest name of 10 characters, UTF-8
    // becomes 12 characters and the next column starts at the same place on every line.
    line.resize(name_width + 2, ' ');
    // Both strings are 13 characters wide, so the label column lines up whichever one is written.
    line += encoding.writable() ? "read, write  " : "read only    ";
    // Remembered so the alias column is measured from the start of the label, not from the line's
    // current end.
    const std::size_t label_at = line.size();
    line += encoding.label();
    std::string aliases;
    // Joins the aliases with ", " and puts no separator before the first one.
    for (const std::string_view alias : encoding.aliases)
      aliases += (aliases.empty() ? "" : ", ") + std::string(alias);
    // Padding is added only when aliases follow, so a line without aliases ends right after its
    // label with no trailing spaces.
    if (!aliases.empty()) {
      line.resize(label_at + label_width + 2, ' ');
      line += aliases;
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
  }
}

// Long options without a letter of their own.
enum LongOnly {
  // Starting at 256 keeps these values clear of every character a short option can return, and the
  // default case relies on that bound to decide whether to print a letter or the whole word.
  kVersion = 256,
  kSkipLines,
  kBanner,
  kLineEnd,
  kAlign,
  kQuote,
  kOutputName,
  kStdout,
  kFilesFrom,
  kFromEncoding,
  kFallbackEncoding,
  kToEncoding,
  kListEncodings,
};

}  // namespace

std::optional<int> ParseArguments(int argc, char** argv, Arguments& arguments) {
  // With a null flag pointer, getopt_long returns each entry's last field, so the switch sees 'o',
  // 'H' or a LongOnly value alike; the all-zero entry ends the table.
  static const option kOptions[] = {
      {"output-folder", required_argument, nullptr, 'o'},
      {"horizontal", no_argument, nullptr, 'H'},
      {"separator", required_argument, nullptr, 's'},
      {"custom", required_argument, nullptr, 'c'},
      {"add-enter", no_argument, nullptr, 'e'},
      {"remove-blank", no_argument, nullptr, 'r'},
      {"extension", required_argument, nullptr, 'x'},
      {"null", no_argument, nullptr, '0'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {"skip-lines", required_argument, nullptr, kSkipLines},
      {"banner", optional_argument, nullptr, kBanner},
      {"line-end", required_argument, nullptr, kLineEnd},
      {"align", no_argument, nullptr, kAlign},
      {"quote", no_argument, nullptr, kQuote},
      {"decompress", no_argument, nullptr, 'z'},
      {"output-name", required_argument, nullptr, kOutputName},
      {"stdout", no_argument, nullptr, kStdout},
      {"files-from", required_argument, nullptr, kFilesFrom},
      {"from-encoding", required_argument, nullptr, kFromEncoding},
      {"fallback-encoding", required_argument, nullptr, kFallbackEncoding},
      {"to-encoding", required_argument, nullptr, kToEncoding},
      {"list-encodings", no_argument, nullptr, kListEncodings},
      {nullptr, 0, nullptr, 0},
  };
  CliRequest& request = arguments.request;
  // Tracked apart from the folder's value, because the clash with --stdout is judged only after
  // the loop, whichever of the two came first.
  bool output_folder_given = false;
  // Needed after the loop because a later --from-encoding can still change read_mode, so the
  // warning cannot be decided when this option is read.
  bool fallback_given = false;
  // Stops getopt from printing its own messages; the ':' and default cases print ours through
  // BadUsage instead.
  opterr = 0;
  int option;
  // The leading ':' tells a missing value from an unknown option; options and files may mix.
  while ((option = getopt_long(argc, argv, ":o:Hs:c:erx:z0h", kOptions, nullptr)) != -1) {
    switch (option) {
      case 'o':
        // A later -o replaces an earlier one.
        request.output_folder = optarg;
        output_folder_given = true;
        break;
      case 'H':
        request.horizontal = true;
        break;
      case 's': {
        const std::string kind = optarg;
        if (kind == "none") {
          // -s and -c write the same field, so whichever of them comes last decides the separator.
          request.separator = "";
        } else if (kind == "space") {
          request.separator = " ";
        } else if (kind == "comma") {
          request.separator = ",";
        } else if (kind == "tab") {
          request.separator = "\t";
        } else {
          return BadUsage("unknown separator " + Quoted(kind));
        }
        // false marks a horizontal-only option; WarnOtherDirection names it when the join turns
        // out vertical.
        arguments.one_way.push_back({"-s", false});
        break;
      }
      case 'c':
        // Taken as typed, so -c '' gives an empty separator, the same as -s none.
        request.separator = optarg;
        arguments.one_way.push_back({"-c", false});
        break;
      case 'e':
        request.add_enter = true;
        arguments.one_way.push_back({"-e", true});
        break;
      case 'r':
        request.remove_blank = true;
        arguments.one_way.push_back({"-r", true});
        break;
      case 'x':
        // A later -x replaces the earlier pattern.
        arguments.pattern = ExtensionPattern(optarg);
        break;
      case '0':
        // List entries then end at NUL instead of a line end.
        arguments.list_end = '\0';
        break;
      case 'h':
        // Returns at once, so options after -h are never checked; an earlier bad value has already
        // returned 2.
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
      case kVersion:
        std::fputs(VersionText("weftline-join").c_str(), stdout);
        return 0;
      case kSkipLines: {
        // The first-character test rejects an empty value, a sign and leading blanks, all of which
        // strtol would accept; *end rejects trailing text, errno catches overflow of long, and
        // INT_MAX keeps the cast exact. Traces: "3" passes, "-1" and " 3" fail on the first
        // character, "3x" fails on end, and 99999999999 fails the INT_MAX test.
        char* end = nullptr;
        errno = 0;
        const long lines = std::strtol(optarg, &end, 10);
        if (*optarg < '0' || *optarg > '9' || *end != '\0' || errno != 0 || lines > INT_MAX)
          return BadUsage("--skip-lines needs a number of lines, not " + Quoted(optarg));
        request.options.skip_lines = static_cast<int>(lines);
        arguments.one_way.push_back({"--skip-lines", true});
        break;
      }
      case kBanner:
        // Only the --banner=PATTERN form carries a value (optional_argument); without one the
        // pattern keeps its default, and in "--banner PAT" the word PAT is taken as a FILE.
        request.options.banner = true;
        if (optarg) request.options.banner_pattern = optarg;
        arguments.one_way.push_back({"--banner", true});
        break;
      case kLineEnd: {
        // Not recorded in one_way because it serves both directions; only keep is limited, and
        // that is checked after the loop.
        const std::string end = optarg;
        if (end == "crlf") {
          request.options.line_end = LineEnd::kCrLf;
        } else if (end == "lf") {
          request.options.line_end = LineEnd::kLf;
        } else if (end == "cr") {
          request.options.line_end = LineEnd::kCr;
        } else if (end == "keep") {
          request.options.line_end = LineEnd::kKeep;
        } else {
          return BadUsage("unknown line end " + Quoted(end) + " (crlf, lf, cr or keep)");
        }
        break;
      }
      case kAlign:
        // Horizontal-only; the implied alignment of --quote is not set here.
        request.options.align_columns = true;
        arguments.one_way.push_back({"--align", false});
        break;
      case kQuote:
        request.options.quote_fields = true;
        arguments.one_way.push_back({"--quote", false});
        break;
      case 'z':
        request.options.decompress = true;
        break;
      case kOutputName:
        // Taken as typed; nothing here checks it for '/'.
        request.options.output_name = optarg;
        break;
      case kStdout:
        arguments.to_stdout = true;
        break;
      case kFilesFrom:
        // Several lists accumulate and keep their order.
        arguments.files_from.emplace_back(optarg);
        break;
      case kFromEncoding: {
        const std::string value = optarg;
        // Cleared first so that a later as-is or auto does not leave an earlier named encoding
        // behind.
        request.options.read_encoding.clear();
        if (value == "as-is") {
          request.options.read_mode = ReadEncoding::kAsTheyAre;
        } else if (value == "auto") {
          request.options.read_mode = ReadEncoding::kDetect;
        } else if (const Encoding* encoding = NamedEncoding("--from-encoding", value)) {
          request.options.read_mode = ReadEncoding::kNamed;
          request.options.read_encoding = encoding->name;
        } else {
          return 2;
        }
        break;
      }
      case kFallbackEncoding: {
        // A later --fallback-encoding replaces the earlier one; it is stored even when unused, and
        // the warning comes after the loop.
        const Encoding* encoding = NamedEncoding("--fallback-encoding", optarg);
        if (encoding == nullptr) return 2;
        request.options.fallback_encoding = encoding->name;
        fallback_given = true;
        break;
      }
      case kToEncoding: {
        const std::string value = optarg;
        if (value == "auto") {
          // An empty write_encoding stands for auto, so a later auto undoes an earlier named
          // encoding.
          request.options.write_encoding.clear();
          break;
        }
        const Encoding* encoding = NamedEncoding("--to-encoding", value);
        if (encoding == nullptr) return 2;
        // Only encodings the table marks writable can be chosen for output; a read-only one is
        // refused with status 2.
        if (!encoding->writable()) {
          return BadEncoding("--to-encoding: " + std::string(encoding->name) +
                             " can be read but not written");
        }
        request.options.write_encoding = encoding->name;
        break;
      }
      case kListEncodings:
        // Returns at once like --help, so the files and any later options are ignored.
        ListEncodings();
        return 0;
      case ':':
        // argv[optind - 1] is the word that held the option, so "-o" given last on the line is
        // shown as '-o'.
        return BadUsage("option " + ShellQuoted(argv[optind - 1]) + " needs a value");
      default:
        // optopt between 1 and 255 is an unknown short letter, shown as "-q"; otherwise (0, or a
        // long-only value of 256 or more) the whole word that held it is shown.
        return BadUsage("unknown option " + ShellQuoted(optopt > 0 && optopt < 256
                                                            ? std::string("-") + char(optopt)
                                                            : std::string(argv[optind - 1])));
    }
  }
  // Judged after all options are read, so "--stdout -o F" and "-o F --stdout" are both refused.
  if (arguments.to_stdout && output_folder_given)
    return BadUsage("--stdout and -o exclude each other: give one of them");
  // A row of several files' lines has no end of its own to keep.
  if (request.horizontal && request.options.line_end == LineEnd::kKeep)
    return BadUsage(
        "--line-end keep works for vertical joins only: a row of a horizontal join has no line "
        "end of its own; use crlf, lf or cr with -H");
  // Runs only after the hard errors above have passed, and only once -H is known, since -H may
  // follow the options it affects.
  WarnOtherDirection(arguments.one_way, request.horizontal);
  // Warns only; the stored fallback stays in the request but applies to auto reading alone.
  if (fallback_given && request.options.read_mode != ReadEncoding::kDetect) {
    std::fputs("weftline-join: --fallback-encoding applies to --from-encoding auto only; ignored\n",
               stderr);
  }
  // After the scan, argv from optind holds only the FILE words, including any after "--".
  arguments.paths.assign(argv + optind, argv + argc);
  const std::vector<std::string>& paths = arguments.paths;
  const std::vector<std::string>& files_from = arguments.files_from;
  // Exact match only: "-" names standard input, and a path such as ./- does not.
  const bool stdin_is_file = std::find(paths.begin(), paths.end(), "-") != paths.end();
  // Both would read the same standard input, so the run is refused before anything is read.
  if (stdin_is_file && std::find(files_from.begin(), files_from.end(), "-") != files_from.end())
    return BadUsage("standard input cannot be both a FILE and the --files-from list");
  // nullopt tells the caller to go on with the join rather than exit.
  return std::nullopt;
}

// Given the options collected while parsing and the chosen direction, prints one warning line for
// each distinct option that belongs to the other direction; it returns nothing and never stops the
// run.
void WarnOtherDirection(const std::vector<OneWayOption>& options, bool horizontal) {
  std::vector<std::string> named;
  for (const OneWayOption& option : options) {
    // Skips options that fit the join: -r (vertical) given without -H gives true != false and is
    // skipped, while with -H both are true and it is named.
    if (option.vertical != horizontal) continue;
    // Each name is warned about once, so "-r -r -H" prints a single line.
    if (std::find(named.begin(), named.end(), option.name) != named.end()) continue;
    named.emplace_back(option.name);
    std::fprintf(stderr, "weftline-join: %s applies to %s joins only; ignored\n", option.name,
                 option.vertical ? "vertical" : "horizontal");
  }
}

}  // namespace weftline
