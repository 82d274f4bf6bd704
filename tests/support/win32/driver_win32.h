// What the test driver on the Win32 widget set offers the tests of that
// set alone.
#pragma once

#include "win/windows/api.h"

namespace testdriver {

// The program's message window on the screen, or null: one of this thread,
// for other test programs show theirs on the same desktop.
HWND OwnMessageWindow();

}  // namespace testdriver
