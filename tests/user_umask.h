#pragma once
// A test run as a user with umask `mask` starts the program: the process has that umask and no private
// umask adopted yet. The umask the test found comes back at the end, whatever the program adopted.

#include <sys/stat.h>

#include "platform/file_modes.h"

namespace test_support {

class UserUmask {
 public:
  explicit UserUmask(mode_t mask) {
    platform::forget_adopted_umask();
    before_ = ::umask(mask);
  }
  ~UserUmask() {
    platform::forget_adopted_umask();
    ::umask(before_);
  }
  UserUmask(const UserUmask&) = delete;
  UserUmask& operator=(const UserUmask&) = delete;

 private:
  mode_t before_ = 022;
};

}  // namespace test_support
