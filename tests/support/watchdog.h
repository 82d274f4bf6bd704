// A guard for window tests: should the test still be waiting after a time
// (a window that stays, a loop that does not end), it fails with what it
// was waiting for and ends the program's message loops, so that the test
// goes on instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "vcl/application.h"
#include "vcl/timer.h"

namespace testsupport {

class Watchdog {
 public:
  Watchdog(int milliseconds, std::string failure) : timer_(nullptr) {
    timer_.SetInterval(milliseconds);
    timer_.OnTimer = [this, failure = std::move(failure)] {
      timer_.SetEnabled(false);
      ADD_FAILURE() << failure;
      vcl::Application->Terminate();
    };
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  vcl::TTimer timer_;
};

}  // namespace testsupport
