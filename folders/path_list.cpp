#include "folders/path_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/codepage.h"
#include "common/failure.h"
#include "common/file_replacement.h"
#include "common/paths.h"
#include "common/system_calls.h"

namespace weftline {

namespace {

constexpr char kNotAList[] = "Not a list of paths: line ";
// What a named pipe, device or socket at a list's path is not.
constexpr char kNotAListFile[] = ", not a list file";

std::string TooLargeReason() {
  return "Larger than " + std::to_string(kMaxPathListBytes >> 20) +
         " MiB, far more than a list of paths holds";
}

// Reads what is left of `fd`, at most kMaxPathListBytes; `expected` is a size hint. Throws a
// Failure without a path.
std::string ReadBounded(int fd, std::int64_t expected) {
  std::string bytes;
  if (expected > 0) bytes.reserve(static_cast<std::size_t>(std::min(expected, kMaxPathListBytes)));
  if (const int failed = ReadRestOf(fd, kMaxPathListBytes, bytes)) {
    if (failed == EFBIG) throw Failure(TooLargeReason());
    throw SystemFailure(failed);
  }
  return bytes;
}

// The number (from 1) of the line of `bytes` that holds offset `at`.
std::size_t LineNumberAt(std::string_view bytes, std::size_t at, char end) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + at, end)) + 1;
}

// True when `path` names an open descriptor rather than a file in a folder.
bool IsDescriptorName(std::string_view path) {
  return path.starts_with("/dev/fd/") || path.starts_with("/proc/self/fd/") || path == "/dev/stdin";
}

// The folder part of `path` ("" when it has none, "/" for a file in the root).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

PathArena ParsePathLines(std::string bytes, const PathListFormat& format) {
  std::string_view text = bytes;
  if (format.end == '\n') {
    if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
    if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
      throw Failure(kNotAList + std::to_string(LineNumberAt(text, at, '\n')) + " holds a NUL byte");
    }
    if (!IsValidUtf8(text)) {
      // Only a list that fails is searched line by line, to name the line.
      std::size_t from = 0, line = 1;
      for (;;) {
        const std::size_t to = std::min(text.find('\n', from), text.size());
        if (!IsValidUtf8(text.substr(from, to - from)) || to == text.size()) break;
        from = to + 1;
        ++line;
      }
      throw PathListNotText(kNotAList + std::to_string(line) + " is not UTF-8 text");
    }
  }
  PathArena arena;
  arena.ends_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), format.end)) +
                      1);
  // The lines move down over the line ends and empty lines left out, within the list's own
  // bytes: a list is never held twice.
  const std::size_t skipped = text.data() - bytes.data();
  std::size_t from = skipped, kept = 0;
  while (from < bytes.size()) {
    const std::size_t to = std::min(bytes.find(format.end, from), bytes.size());
    std::size_t size = to - from;
    if (format.end == '\n' && size > 0 && bytes[to - 1] == '\r') --size;
    if (size > 0) {
      std::memmove(bytes.data() + kept, bytes.data() + from, size);
      kept += size;
      arena.ends_.push_back(kept);
    }
    from = to + 1;
  }
  bytes.resize(kept);
  arena.bytes_ = std::move(bytes);
  return arena;
}

std::string PathListLines::PathOf(std::size_t i) const {
  const std::string_view line = lines[i];
  if (line.front() == '/' || folder.empty()) return std::string(line);
  return AbsolutePathFrom(folder, std::string(line));
}

std::vector<std::string> ParsePathList(std::string_view bytes, const std::string& base_folder,
                                       const PathListFormat& format) {
  const PathListLines list{ParsePathLines(std::string(bytes), format), base_folder};
  std::vector<std::string> paths;
  paths.reserve(list.lines.size());
  for (std::size_t i = 0; i < list.lines.size(); ++i) paths.push_back(list.PathOf(i));
  return paths;
}

PathListLines ReadPathListLines(const std::string& path, ListSource source,
                                const PathListFormat& format) {
  return AboutPath(path, [&] {
    // The window never waits for a writer of a pipe planted at the path; the command line
    // does, as its user named the pipe.
    const int flags =
        O_RDONLY | O_NOCTTY | O_CLOEXEC | (source == ListSource::kRegularFile ? O_NONBLOCK : 0);
    const FileHandle fd(RetryOnInterrupt([&] { return ::open(path.c_str(), flags); }));
    if (fd.get() < 0) throw SystemFailure(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw SystemFailure(errno);
    if (S_ISDIR(st.st_mode) || (source == ListSource::kRegularFile && !S_ISREG(st.st_mode)))
      throw Failure(NotRegularReason(st.st_mode, kNotAListFile));
    if (S_ISREG(st.st_mode) && st.st_size > kMaxPathListBytes) throw Failure(TooLargeReason());
    std::string bytes = ReadBounded(fd.get(), S_ISREG(st.st_mode) ? st.st_size : 0);
    // A pipe, such as <(find ...), or a descriptor's name has no folder of its own: its lines
    // are taken from the current folder, where the command that wrote them ran.
    const bool own_folder = S_ISREG(st.st_mode) && !IsDescriptorName(path);
    std::string folder = own_folder ? FolderOf(path) : std::string();
    // A list named without a folder lies in the current one: its lines are taken from there.
    if (folder.empty() || folder.front() != '/') {
      std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
      if (!here) throw SystemFailure(errno);
      folder = folder.empty() ? std::string(here.get()) : AbsolutePathFrom(here.get(), folder);
    }
    try {
      return PathListLines{ParsePathLines(std::move(bytes), format), std::move(folder)};
    } catch (const PathListNotText& failure) {
      // Named here, as AboutPath would name a plain Failure, keeping what kind it is.
      throw PathListNotText(failure.reason(), path);
    }
  });
}

std::vector<std::string> ReadPathListFile(const std::string& path, ListSource source,
                                          const PathListFormat& format) {
  const PathListLines list = ReadPathListLines(path, source, format);
  std::vector<std::string> paths;
  paths.reserve(list.lines.size());
  for (std::size_t i = 0; i < list.lines.size(); ++i) paths.push_back(list.PathOf(i));
  return paths;
}

PathListLines ReadPathListFrom(int fd, const PathListFormat& format) {
  return PathListLines{ParsePathLines(ReadBounded(fd, 0), format), std::string()};
}

std::string PathListText(const std::vector<std::string>& rows, const std::string& current_folder) {
  std::string text;
  std::size_t size = 0;
  for (const std::string& row : rows) size += row.size() + 1;
  text.reserve(size);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& row = rows[i];
    if (row.find('\n') != std::string::npos || (!row.empty() && row.back() == '\r'))
      throw RowNotStorable(i + 1);
    if (row.empty()) continue;
    if (row.front() == '/') {
      text += row;
    } else {
      text += AbsolutePathFrom(current_folder, row);
    }
    text += '\n';
  }
  return text;
}

void WritePathListFile(const std::string& path, const std::string& bytes) {
  ReplaceFileWhole(path, bytes, 0666, kNotAListFile);
}

bool HasPathListExtension(std::string_view path) {
  constexpr std::string_view extension = kPathListExtension;
  return path.size() > extension.size() && path.substr(path.size() - extension.size()) == extension;
}

std::string WithPathListExtension(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view file =
      std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
  // A leading dot names a hidden file, not an extension.
  const std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && dot + 1 < file.size()) return name;
  if (!file.empty() && file.back() == '.')
    return name.substr(0, name.size() - 1) + kPathListExtension;
  return name + kPathListExtension;
}

}  // namespace weftline
