// weftline-join: the join engine driven from the command line, for scripts and benchmarks.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_window.h"
#include "cli/stop_signals.h"
#include "common/paths.h"
#include "common/version.h"
#include "engine/start_joining.h"
#include "folders/folder_import.h"

namespace {

constexpr char kUsage[] =
    "Usage: weftline-join [-H] [-s none|space|comma|tab] [-c TEXT] [-e] [-r] [-x EXT] "
    "-o FOLDER [--] FILE...\n";

constexpr char kHelp[] =
    "Joins text files into FOLDER/joined.txt, replacing an earlier result.\n"
    "\n"
    "  -o, --output-folder FOLDER  folder that receives joined.txt (taken as typed)\n"
    "  -H, --horizontal            put line r of every file side by side on row r\n"
    "                              (default: append the files one after another)\n"
    "  -s, --separator KIND        between files in a horizontal join: none (default),\n"
    "                              space, comma or tab\n"
    "  -c, --custom TEXT           use TEXT as the separator (may be empty)\n"
    "  -e, --add-enter             write an empty line after each file (vertical)\n"
    "  -r, --remove-blank          leave out empty and all-blank lines (vertical)\n"
    "  -x, --extension EXT         take only files ending in .EXT from FOLDER arguments\n"
    "                              (* for every file, the default)\n"
    "  -h, --help                  show this help\n"
    "      --version               show the version\n"
    "\n"
    "FILE arguments are joined in the order given, each taken as typed. A folder among them\n"
    "brings in every file of its tree (folder by folder, level by level), leaving out names\n"
    "that start with '~', hidden writable files, and folders with unsafe names.\n"
    "A FILE that is the output file itself refuses the run; a file that a FOLDER brings in\n"
    "and that is the output file is left out, so the same command can run again.\n"
    "Every line written ends with CR LF.\n"
    "\n"
    "SIGINT (Ctrl+C) or SIGTERM stops the run: joined.txt keeps the whole files (or rows)\n"
    "written so far, and the program then ends by that signal.\n"
    "\n"
    "Exit status: 0 joined, 1 some file or the output failed (reported on standard error),\n"
    "2 refused before anything changed, or bad usage.\n";

int BadUsage(const char* why) {
  if (why) std::fprintf(stderr, "weftline-join: %s\n", why);
  std::fputs(kUsage, stderr);
  std::fputs("Try 'weftline-join --help' for more information.\n", stderr);
  return 2;
}

// Takes the arguments' rows into the list, leaving out files that a folder brings in and that
// are the output file: joining a folder that holds its own result must not read that result.
// A file argument that is the output is kept aside in `refused`, as typed.
class ArgumentRows : public weftline::RowSink {
 public:
  ArgumentRows(weftline::RowSink& rows, const weftline::OutputFileIdentity& output)
      : rows_(rows), output_(output) {}

  // Starts the rows of argument `argument`.
  void Begin(const std::string& argument) { argument_ = argument; }

  void AppendRow(std::string_view text) override {
    // A file argument comes back as typed; a folder's files come as paths under it.
    const bool named = text == argument_;
    if (output_.exists() && output_.IsOutput(std::string(text))) {
      if (named) refused.emplace_back(text);
      return;
    }
    rows_.AppendRow(text);
  }

  std::vector<std::string> refused;

 private:
  weftline::RowSink& rows_;
  const weftline::OutputFileIdentity& output_;
  std::string argument_;
};

}  // namespace

// Runs the program; returns its exit status.
static int Run(int argc, char** argv) {
  static const option kOptions[] = {
      {"output-folder", required_argument, nullptr, 'o'},
      {"horizontal", no_argument, nullptr, 'H'},
      {"separator", required_argument, nullptr, 's'},
      {"custom", required_argument, nullptr, 'c'},
      {"add-enter", no_argument, nullptr, 'e'},
      {"remove-blank", no_argument, nullptr, 'r'},
      {"extension", required_argument, nullptr, 'x'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  weftline::CliRequest request;
  std::string pattern = "*.*";
  opterr = 0;
  int option;
  while ((option = getopt_long(argc, argv, "+o:Hs:c:erx:h", kOptions, nullptr)) != -1) {
    switch (option) {
      case 'o':
        request.output_folder = optarg;
        break;
      case 'H':
        request.horizontal = true;
        break;
      case 's': {
        const std::string kind = optarg;
        if (kind == "none") {
          request.separator = "";
        } else if (kind == "space") {
          request.separator = " ";
        } else if (kind == "comma") {
          request.separator = ",";
        } else if (kind == "tab") {
          request.separator = "\t";
        } else {
          return BadUsage(("unknown separator '" + kind + "'").c_str());
        }
        break;
      }
      case 'c':
        request.separator = optarg;
        break;
      case 'e':
        request.add_enter = true;
        break;
      case 'r':
        request.remove_blank = true;
        break;
      case 'x':
        pattern = weftline::ExtensionPattern(optarg);
        break;
      case 'h':
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
      case 'V':
        std::fputs(weftline::VersionText("weftline-join").c_str(), stdout);
        return 0;
      default:
        return BadUsage(optopt ? (std::string("bad option -") + char(optopt)).c_str()
                               : "bad option");
    }
  }
  const std::vector<std::string> paths(argv + optind, argv + argc);
  weftline::CatchStopSignals();

  // The output as it is before the run; the command itself checks a folder that is missing.
  const weftline::OutputFileIdentity output(weftline::FolderExists(request.output_folder)
                                                ? weftline::OutputPathFor(request.output_folder)
                                                : std::string());
  weftline::CliWindow window(std::move(request));
  // Files are rows as typed; folders bring in their tree, as when dropped on the window's list.
  ArgumentRows rows(window, output);
  for (const std::string& path : paths) {
    rows.Begin(path);
    weftline::DropPaths({path}, pattern, rows, window, window);
  }
  // Stopped while the folders were walked: nothing has been joined and nothing changed.
  if (window.StopRequested()) return 2;
  if (!rows.refused.empty()) {
    for (const std::string& path : rows.refused)
      window.ShowNameAndReason(path, "input file is output file");
    return 2;
  }
  weftline::StartJoiningCommand command;
  switch (command.Run(window)) {
    case weftline::JoinOutcome::kDone:
      return window.reports() > 0 ? 1 : 0;
    case weftline::JoinOutcome::kOutputFailed:
      return 1;
    case weftline::JoinOutcome::kStopped:
    case weftline::JoinOutcome::kAlreadyRunning:
    case weftline::JoinOutcome::kRefused:
      break;
  }
  return 2;
}

int main(int argc, char** argv) {
  const int status = Run(argc, argv);
  // The window is gone and its progress line cleared: end as the signal would have.
  if (const int signal = weftline::CaughtStopSignal()) weftline::EndBySignal(signal);
  return status;
}
