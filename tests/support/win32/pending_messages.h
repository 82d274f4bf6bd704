// Processing the messages that wait on the Win32 widget set, as its message
// loop would, for the test driver and the benchmarks that drive the
// windows themselves.
#pragma once

#include "vcl/win32/win32peer.h"

namespace testsupport {

// Processes the messages that are waiting and returns: what a click or a
// key caused has happened when it returns. A quit request is left in the
// queue for the loop that waits for it.
inline void ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    vcl::win32::HandleLoopMessage(msg);
  }
}

}  // namespace testsupport
