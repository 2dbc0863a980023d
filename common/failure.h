#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace weftline {

// What went wrong, for a front end that words failures its own way. The reason text a failure
// carries is the window's wording of it.
enum class FailureKind {
  kOther,               // a reason of its own, told by its text
  kSystem,              // a system call failed: the failure's error() says why
  kInputIsOutput,       // a file to join is the join's own output file
  kChangedWhileJoined,  // a file changed while it was being joined
};

// The window's wording of `kind`; empty for kOther and kSystem, whose texts are their own.
const char* FailureKindText(FailureKind kind);

// A failure that carries what an error report shows as its description: the reason, and after
// ": " the path of the file it concerns when there is one ("Permission denied: /a/b.txt"), so a
// user with hundreds of files knows which one failed. It also keeps what kind of failure it is
// and, for a failed system call, the system's error, so that nothing has to read the text back.
class Failure : public std::runtime_error {
 public:
  // A failure of its own reason.
  explicit Failure(const std::string& reason) : Failure(FailureKind::kOther, {}, reason, {}) {}
  Failure(const std::string& reason, const std::string& path)
      : Failure(FailureKind::kOther, {}, reason, path) {}
  // A failure of `kind` (neither kOther nor kSystem), worded as FailureKindText says.
  explicit Failure(FailureKind kind, const std::string& path = {})
      : Failure(kind, {}, FailureKindText(kind), path) {}
  // Every part given: a failure that keeps another's kind and error under new words or path.
  Failure(FailureKind kind, std::error_code error, const std::string& reason,
          const std::string& path)
      : std::runtime_error(path.empty() ? reason : reason + ": " + path),
        kind_(kind),
        error_(error),
        reason_(reason),
        path_(path) {}

  FailureKind kind() const { return kind_; }
  // The system's error when a system call failed; none (false) otherwise.
  const std::error_code& error() const { return error_; }
  // The reason alone, without the path.
  const std::string& reason() const { return reason_; }
  // The path of the file the failure concerns; empty when it names none.
  const std::string& path() const { return path_; }
  // The same failure about `path`.
  Failure About(const std::string& path) const { return Failure(kind_, error_, reason_, path); }

 private:
  FailureKind kind_;
  std::error_code error_;
  std::string reason_;
  std::string path_;
};

// A failure of a system call: its kind is kSystem, its error `error` (an errno value) and its
// reason the system's text for it (e.g. "No such file or directory"), about `path` when one is
// given.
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
    throw failure.About(path);
  }
}

}  // namespace weftline
