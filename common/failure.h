#pragma once

#include <stdexcept>
#include <string>

namespace weftline {

// A failure that carries the text an error report shows as its description: the reason, and
// after ": " the path of the file it concerns when there is one ("Permission denied: /a/b.txt"),
// so a user with hundreds of files knows which one failed.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& reason) : std::runtime_error(reason), reason_(reason) {}
  Failure(const std::string& reason, const std::string& path)
      : std::runtime_error(path.empty() ? reason : reason + ": " + path),
        reason_(reason),
        path_(path) {}

  // The reason alone, without the path.
  const std::string& reason() const { return reason_; }
  // The path of the file the failure concerns; empty when it names none.
  const std::string& path() const { return path_; }

 private:
  std::string reason_;
  std::string path_;
};

// A failure of a system call: the reason is the system's text for `error`
// (e.g. "No such file or directory"), about `path` when one is given.
Failure SystemFailure(int error);
Failure SystemFailure(int error, const std::string& path);

// Runs `work` and gives back its result. A Failure that leaves it without naming a file gains
// `path`: the layers below see descriptors and buffers, the caller knows which file they are.
template <class Work>
decltype(auto) AboutPath(const std::string& path, Work&& work) {
  try {
    return work();
  } catch (const Failure& failure) {
    if (!failure.path().empty()) throw;
    throw Failure(failure.reason(), path);
  }
}

}  // namespace weftline
