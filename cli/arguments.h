#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_window.h"

// weftline-join's arguments: its options, their parsing, and the help that describes them.
namespace weftline {

// An option that shapes one direction of join only, as a warning names it.
struct OneWayOption {
  const char* name;
  bool vertical;  // vertical joins only; else horizontal ones only
};

// What the command line asks for.
struct Arguments {
  CliRequest request;
  // The names that a FOLDER argument's files must match (-x).
  std::string pattern = "*.*";
  bool to_stdout = false;
  // The --files-from lists in the order given, and the end of their paths (-0: NUL).
  std::vector<std::string> files_from;
  char list_end = '\n';
  // The options given that shape one direction of join only, in their order.
  std::vector<OneWayOption> one_way;
  // The FILE arguments.
  std::vector<std::string> paths;
};

// Reads the options and FILE arguments of `argv` into `arguments`. Gives the exit status when the
// program ends here: 0 after --help, --version or --list-encodings (shown on standard output),
// 2 for bad usage (told on standard error); nothing when the join is to run. The options of one
// direction given for a join of the other are named on standard error (WarnOtherDirection), as
// is a fallback encoding given without detection.
std::optional<int> ParseArguments(int argc, char** argv, Arguments& arguments);

// Notes the options of one direction that `options` holds, each once, in their order, when they
// were given for a join of the other direction: the join goes on without them.
void WarnOtherDirection(const std::vector<OneWayOption>& options, bool horizontal);

}  // namespace weftline
