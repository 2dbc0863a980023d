// weftline-join: the join engine driven from the command line, for scripts and benchmarks.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/cli_window.h"
#include "cli/stop_signals.h"
#include "common/failure.h"
#include "common/standard_streams.h"
#include "engine/join_output.h"
#include "engine/open_file_budget.h"
#include "engine/start_joining.h"
#include "folders/folder_import.h"
#include "folders/path_list.h"

namespace {

// Takes the arguments' rows into the list, leaving out files that a folder brings in and that
// are the output file: joining a folder that holds its own result must not read that result.
// A file argument or a list's line is taken as it is: one that is the output refuses the join.
class ArgumentRows : public weftline::RowSink {
 public:
  ArgumentRows(weftline::CliWindow& rows, const weftline::OutputIdentity& output)
      : rows_(rows), output_(output) {}

  // Starts the rows of argument `argument`.
  void Begin(const std::string& argument) { argument_ = argument; }

  void AppendRow(std::string_view text) override {
    // A file argument comes back as typed; a folder's files come as paths under it.
    if (text != argument_ && output_.Is(std::string(text))) return;
    rows_.AppendRow(text);
  }

 private:
  weftline::CliWindow& rows_;
  const weftline::OutputIdentity& output_;
  std::string argument_;
};

// The output as it is before the run, as the join will tell it: what a folder argument brings in
// and is the output is left out. Nothing is the output of a join that will be refused for its
// folder or its name.
weftline::OutputIdentity OutputBeforeRun(const weftline::Arguments& arguments) {
  const weftline::CliRequest& request = arguments.request;
  if (arguments.to_stdout)
    return weftline::JoinOutput::ToStream(STDOUT_FILENO, {}, request.options.line_end).Identity();
  const std::optional<std::string> path =
      weftline::RequestedOutputPath(request.output_folder, request.options);
  if (!path) return {};
  try {
    return weftline::JoinOutput(*path).Identity();
  } catch (const weftline::Failure&) {
    // A folder that cannot be opened refuses the join itself.
    return {};
  }
}

// Tells the user of each link that a folder argument's walk left out. Names are bytes here:
// the command line takes every name.
class LinkNotes : public weftline::WalkNotes {
 public:
  explicit LinkNotes(weftline::CliWindow& window) : window_(window) {}
  void LinkLeftOut(std::string_view path, std::string_view folder) override {
    window_.ShowLinkLeftOut(path, folder);
  }
  void NameLeftOut(std::string_view, std::string_view) override {}

 private:
  weftline::CliWindow& window_;
};

// The lines of `list`, a file or "-" for standard input, read as the window reads a saved
// list: relative paths from the list's folder (from the current one for standard input, a pipe
// or /dev/fd/N), NUL ends with -0. Throws a Failure naming the list when it cannot be read or
// is no list.
weftline::PathListLines ReadPathList(const std::string& list, char end) {
  const weftline::PathListFormat format{end};
  // The list may be a pipe, such as <(find ...): it is read as it comes.
  if (list != "-")
    return weftline::ReadPathListLines(list, weftline::ListSource::kAnyButFolder, format);
  try {
    return weftline::ReadPathListFrom(STDIN_FILENO, format);
  } catch (const weftline::PathListNotText& failure) {
    throw weftline::PathListNotText(failure.reason(), "standard input");
  } catch (const weftline::Failure& failure) {
    throw weftline::Failure(failure.reason(), "standard input");
  }
}

// What a FILE argument names, as far as the arguments are concerned.
enum class ArgumentKind { kFile, kFolder, kNamedPipe };

// The kind of `path` (links followed), found with one look at it: a join of many files named
// one by one pays for every look. Anything but a folder or a named pipe, a missing path too,
// is a file, whose join reports what is wrong with it.
ArgumentKind KindOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return ArgumentKind::kFile;
  if (S_ISDIR(st.st_mode)) return ArgumentKind::kFolder;
  return S_ISFIFO(st.st_mode) ? ArgumentKind::kNamedPipe : ArgumentKind::kFile;
}

}  // namespace

// Runs the program; returns its exit status.
static int Run(int argc, char** argv) {
  weftline::Arguments arguments;
  if (const std::optional<int> status = weftline::ParseArguments(argc, argv, arguments))
    return *status;
  weftline::CatchStopSignals();
  const weftline::OutputIdentity output = OutputBeforeRun(arguments);
  const weftline::NamePattern folder_pattern(arguments.pattern,
                                             arguments.request.options.decompress);
  weftline::CliWindow window(std::move(arguments.request));
  // Files are rows as typed; folders bring in their tree, as when dropped on the window's list.
  // Standard input and named pipes are rows of their own, read as streams.
  ArgumentRows rows(window, output);
  LinkNotes notes(window);
  std::vector<std::string> streams;
  for (const std::string& path : arguments.paths) {
    if (window.StopRequested()) break;
    const ArgumentKind kind = path == "-" ? ArgumentKind::kNamedPipe : KindOf(path);
    if (kind == ArgumentKind::kNamedPipe) {
      const std::string row = path == "-" ? "/dev/stdin" : path;
      streams.push_back(row);
      rows.Begin(row);
      rows.AppendRow(row);
      continue;
    }
    rows.Begin(path);
    if (kind == ArgumentKind::kFolder) {
      weftline::DropPaths({path}, folder_pattern, rows, window, window, {}, &notes);
    } else {
      rows.AppendRow(path);
    }
  }
  // A list may come from a stream that keeps it waiting; nothing is written until all are read.
  weftline::EndAtOnceOnStop(true);
  // Every list, in the order given, after the FILE arguments. A list's line that names a named
  // pipe or a device is a row like any other, which the join refuses without opening it: only a
  // stream typed as an argument is waited for.
  for (const std::string& list : arguments.files_from) {
    if (window.StopRequested()) break;
    weftline::PathListLines lines;
    try {
      lines = ReadPathList(list, arguments.list_end);
    } catch (const weftline::PathListNotText& failure) {
      window.ShowNameAndReason(
          failure.path(),
          failure.reason() + " (names in another encoding can be given NUL-ended, with -0)");
      return 2;
    } catch (const weftline::Failure& failure) {
      window.ShowNameAndReason(failure.path(), failure.reason());
      return 2;
    }
    window.ReserveRows(lines.lines.size(), lines.lines.bytes());
    const std::uint32_t folder = window.AddListFolder(lines.folder);
    for (std::size_t i = 0; i < lines.lines.size() && !window.StopRequested(); ++i) {
      const std::string path = lines.PathOf(i);
      if (KindOf(path) == ArgumentKind::kFolder) {
        rows.Begin(path);
        weftline::DropPaths({path}, folder_pattern, rows, window, window, {}, &notes);
      } else {
        window.AppendListLine(lines.lines[i], folder);
      }
    }
  }
  weftline::EndAtOnceOnStop(false);
  weftline::AcceptStreamInputs(std::move(streams));
  // Stopped while the folders were walked: nothing has been joined and nothing changed.
  if (window.StopRequested()) return 2;
  weftline::StartJoiningCommand command;
  if (arguments.to_stdout) {
    command.WriteToStream(STDOUT_FILENO, "standard output");
    window.WriteToStream("standard output");
  }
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
  weftline::OpenClosedStandardStreams();
  weftline::RaiseOpenFileLimit();
  const int status = Run(argc, argv);
  // The window is gone and its progress line cleared: end as the signal would have.
  if (const int signal = weftline::CaughtStopSignal()) weftline::EndBySignal(signal);
  return status;
}
