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

// The folder part of `path` ("" when it has none, "/" for a file in the root).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> ParsePathList(std::string_view bytes, const std::string& base_folder,
                                       const PathListFormat& format) {
  if (format.end == '\n') {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size())) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data());
      throw Failure(kNotAList + std::to_string(LineNumberAt(bytes, at, '\n')) +
                    " holds a NUL byte");
    }
    if (!IsValidUtf8(bytes)) {
      // Only a list that fails is searched line by line, to name the line.
      std::size_t from = 0, line = 1;
      for (;;) {
        const std::size_t to = std::min(bytes.find('\n', from), bytes.size());
        if (!IsValidUtf8(bytes.substr(from, to - from)) || to == bytes.size()) break;
        from = to + 1;
        ++line;
      }
      throw PathListNotText(kNotAList + std::to_string(line) + " is not UTF-8 text");
    }
  }
  std::vector<std::string> paths;
  std::size_t from = 0;
  while (from < bytes.size()) {
    const std::size_t to = std::min(bytes.find(format.end, from), bytes.size());
    std::string_view path = bytes.substr(from, to - from);
    if (format.end == '\n' && !path.empty() && path.back() == '\r') path.remove_suffix(1);
    from = to + 1;
    if (path.empty()) continue;
    if (path.front() == '/' || base_folder.empty()) {
      paths.emplace_back(path);
    } else {
      paths.push_back(AbsolutePathFrom(base_folder, std::string(path)));
    }
  }
  return paths;
}

std::vector<std::string> ReadPathListFile(const std::string& path, ListSource source,
                                          const PathListFormat& format) {
  return AboutPath(path, [&] {
    // The window never waits for a writer of a pipe planted at the path; the command line
    // does, as its user named the pipe.
    const int flags =
        O_RDONLY | O_NOCTTY | O_CLOEXEC | (source == ListSource::kRegularFile ? O_NONBLOCK : 0);
    const Descriptor fd(RetryOnInterrupt([&] { return ::open(path.c_str(), flags); }));
    if (fd.get() < 0) throw SystemFailure(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw SystemFailure(errno);
    if (S_ISDIR(st.st_mode) || (source == ListSource::kRegularFile && !S_ISREG(st.st_mode)))
      throw Failure(NotRegularReason(st.st_mode, kNotAListFile));
    if (S_ISREG(st.st_mode) && st.st_size > kMaxPathListBytes) throw Failure(TooLargeReason());
    const std::string bytes = ReadBounded(fd.get(), S_ISREG(st.st_mode) ? st.st_size : 0);
    std::string folder = FolderOf(path);
    // A list named without a folder lies in the current one: its lines are taken from there.
    if (folder.empty() || folder.front() != '/') {
      std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
      if (!here) throw SystemFailure(errno);
      folder = folder.empty() ? std::string(here.get()) : AbsolutePathFrom(here.get(), folder);
    }
    try {
      return ParsePathList(bytes, folder, format);
    } catch (const PathListNotText& failure) {
      // Named here, as AboutPath would name a plain Failure, keeping what kind it is.
      throw PathListNotText(failure.reason(), path);
    }
  });
}

std::vector<std::string> ReadPathListFrom(int fd, const PathListFormat& format) {
  return ParsePathList(ReadBounded(fd, 0), std::string(), format);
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

std::string AbsolutePathFrom(const std::string& folder, const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  const std::string whole = folder + "/" + path;
  std::vector<std::string_view> steps;
  std::size_t from = 0;
  while (from < whole.size()) {
    const std::size_t to = std::min(whole.find('/', from), whole.size());
    const std::string_view step(whole.data() + from, to - from);
    from = to + 1;
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
      continue;
    }
    steps.push_back(step);
  }
  std::string out;
  out.reserve(whole.size());
  for (const std::string_view step : steps) {
    out += '/';
    out += step;
  }
  return out.empty() ? std::string("/") : out;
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
