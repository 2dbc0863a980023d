#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/host.h"

namespace weftline::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the
// end (permissions restored first, so nothing a test locked stays behind).
class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "weftline-folders-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(root_.c_str(), 0755);
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The tree's own folder, without a trailing "/".
  const std::string& root() const { return root_; }
  // `relative` under the root.
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Creates the folder `relative` and the folders above it.
  std::string Dir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
    return Path(relative);
  }
  // Creates the file `relative` holding `text`, and the folders above it.
  std::string File(const std::string& relative, const std::string& text = "x\n") const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << text;
    return Path(relative);
  }

 private:
  std::string root_;
};

// A pump that yields at every point and can run a test's code there.
class TestPump : public EventPump {
 public:
  void DoEvents() override {
    ++calls;
    if (on_events) on_events();
  }
  std::chrono::nanoseconds YieldInterval() const override { return std::chrono::nanoseconds(0); }

  int calls = 0;
  std::function<void()> on_events;
};

// Keeps every error report.
class TestReports : public ErrorReportSink {
 public:
  void ShowErrorReport(std::string_view text) override { reports.emplace_back(text); }
  std::vector<std::string> reports;
};

// A file list in memory.
class TestRows : public FileRows {
 public:
  void AppendRow(std::string_view text) override { rows.emplace_back(text); }
  int RowCount() const override { return static_cast<int>(rows.size()); }
  std::string RowText(int row) const override { return rows.at(static_cast<std::size_t>(row - 1)); }
  std::vector<std::string> rows;
};

}  // namespace weftline::testing

#include <grp.h>
#include <sys/wait.h>

#include <optional>

namespace weftline::testing {

// The user id that permission tests run as when the tests run as root, where permission bits
// refuse nothing: the customary "nobody".
inline constexpr uid_t kNobody = 65534;

// Runs `work` as a user whom permission bits bind and returns what it returned: in a child
// process that has given up root when the tests run as root, directly otherwise. Nothing when
// the privileges could not be dropped (a container without the capability, say).
inline std::optional<std::string> RunUnprivileged(const std::function<std::string()>& work) {
  if (::geteuid() != 0) return work();
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(3);
    }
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

}  // namespace weftline::testing
