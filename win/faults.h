// Fault injection for tests: make the Nth call of a kind fail with a chosen
// Windows error code, without touching the disk.
#pragma once

#include "win/win.h"

namespace win {

enum class Call {
  kCreateFile,
  kReadFile,
  kWriteFile,
  kCloseHandle,
  kDeleteFile,
  kCreateDirectory,
  kSetCurrentDirectory,
};

// From now on, the `nth` call of `kind` (1 = the next one) fails with `code`
// and does nothing else: no file is opened, read, written or removed, and a
// handle that fails to close stays open. Several faults may be armed at once.
void InjectFault(Call kind, int nth, DWORD code);

// Disarms every fault and sets every call counter back to 0.
void ClearFaults();

// How many calls of `kind` were made since the last ClearFaults().
int CallCount(Call kind);

}  // namespace win
