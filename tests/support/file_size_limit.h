#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace weftline::testing {

// While this lives, writing past `bytes` into any file fails with EFBIG ("File too large")
// rather than ending the process by SIGXFSZ: a full disk that any user can make.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::getrlimit(RLIMIT_FSIZE, &before_) != 0 ||
        ::sigaction(SIGXFSZ, &ignore, &action_before_) != 0)
      return;
    signal_set_ = true;
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() { Lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // True when the limit is in force.
  bool set() const { return set_; }
  // Puts the limit and the signal's action back as they were; true when the limit was lifted.
  bool Lift() {
    bool lifted = true;
    if (set_) lifted = ::setrlimit(RLIMIT_FSIZE, &before_) == 0;
    set_ = false;
    if (signal_set_) ::sigaction(SIGXFSZ, &action_before_, nullptr);
    signal_set_ = false;
    return lifted;
  }

 private:
  rlimit before_{};
  struct sigaction action_before_ {};
  bool set_ = false;
  bool signal_set_ = false;
};

}  // namespace weftline::testing
