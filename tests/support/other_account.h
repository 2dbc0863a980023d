#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace weftline::testing {

// A second user account, made with useradd for one test and removed with userdel at its end,
// so that a test can act as someone else on the machine. None is made when the tests do not
// run as root or useradd is missing or refuses.
class OtherAccount {
 public:
  OtherAccount() {
    if (::geteuid() != 0 || ::access(kUserAdd, X_OK) != 0) return;
    name_ = "weftline" + std::to_string(::getpid());
    const std::string add = std::string(kUserAdd) +
                            " --system --user-group --no-create-home --shell /usr/sbin/nologin " +
                            name_ + " >/dev/null 2>&1";
    const passwd* account = std::system(add.c_str()) == 0 ? ::getpwnam(name_.c_str()) : nullptr;
    if (account == nullptr) {
      Remove();
      return;
    }
    uid_ = account->pw_uid;
    gid_ = account->pw_gid;
  }
  ~OtherAccount() { Remove(); }
  OtherAccount(const OtherAccount&) = delete;
  OtherAccount& operator=(const OtherAccount&) = delete;

  bool made() const { return uid_ != 0; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

  // Runs `work` as this account in a child process and returns what it returned; nothing when
  // the child could not become this account or failed.
  std::optional<std::string> Run(const std::function<std::string()>& work) const {
    return RunInChild(
        [this] {
          return ::setgroups(0, nullptr) == 0 && ::setgid(gid_) == 0 && ::setuid(uid_) == 0;
        },
        work);
  }

 private:
  static constexpr char kUserAdd[] = "/usr/sbin/useradd";

  void Remove() {
    if (name_.empty()) return;
    std::system(("/usr/sbin/userdel " + name_ + " >/dev/null 2>&1").c_str());
    name_.clear();
    uid_ = 0;
  }

  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace weftline::testing
