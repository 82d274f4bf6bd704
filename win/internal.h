// Private glue between the files of win/. Nothing outside win/ includes this.
#pragma once

#include "win/faults.h"

namespace win::internal {

// Counts a call of `kind`; when a fault is armed for this call, sets the
// last error to its code and returns true, and the caller does nothing else.
bool FaultStrikes(Call kind);

}  // namespace win::internal
