#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace weftline::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the
// end (permissions restored first, so nothing a test locked stays behind). A process that ends
// by exit() while one is alive, as a death test's child does, removes it on its way out.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "weftline-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    static const bool removes_at_exit = (std::atexit(RemoveLiveAtExit), true);
    (void)removes_at_exit;
    Live().insert(this);
  }
  ~TempDir() {
    Live().erase(this);
    Remove();
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder itself, without a trailing "/".
  const std::string& root() const { return root_; }
  const std::string& path() const { return root_; }
  // `relative` under the folder.
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  std::string operator/(const std::string& relative) const { return Path(relative); }

  // Creates the folder `relative` and the folders above it.
  std::string Dir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
    return Path(relative);
  }
  // Creates the file `relative` holding `bytes`, and the folders above it.
  std::string File(const std::string& relative, const std::string& bytes = "x\n") const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << bytes;
    return Path(relative);
  }
  std::string Write(const std::string& relative, const std::string& bytes) const {
    return File(relative, bytes);
  }

 private:
  void Remove() const {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(root_.c_str(), 0755);
    std::filesystem::remove_all(root_, ec);
  }

  // The folders alive in this process; never destroyed, so that it outlives every static.
  static std::set<TempDir*>& Live() {
    static auto* live = new std::set<TempDir*>;
    return *live;
  }
  // Only the process that made a folder removes it: a forked child that calls exit() leaves
  // its parent's folders alone.
  static void RemoveLiveAtExit() {
    for (TempDir* dir : Live()) {
      if (dir->owner_ == ::getpid()) dir->Remove();
    }
  }

  std::string root_;
  pid_t owner_ = ::getpid();
};

// The whole content of a file, or "<missing>" when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The user id that permission tests run as when the tests run as root, where permission bits
// refuse nothing: the customary "nobody".
inline constexpr uid_t kNobody = 65534;

// Runs `work` in a child process after `prepare` (which gives false when it cannot) and returns
// what it returned; nothing when the child could not be prepared or failed.
inline std::optional<std::string> RunInChild(const std::function<bool()>& prepare,
                                             const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(fds[0]);
    if (!prepare()) ::_exit(3);
    const std::string result = work();
    const char* p = result.data();
    std::size_t left = result.size();
    while (left > 0) {
      const ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) ::_exit(4);
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
    result.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return result;
}

// Runs `work` as a user whom permission bits bind and returns what it returned: in a child
// process that has given up root when the tests run as root, directly otherwise. Nothing when
// the privileges could not be dropped (a container without the capability, say).
inline std::optional<std::string> RunUnprivileged(const std::function<std::string()>& work) {
  if (::geteuid() != 0) return work();
  return RunInChild(
      [] {
        return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
      },
      work);
}

}  // namespace weftline::testing
