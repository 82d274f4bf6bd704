// Private glue between the files of win/. Nothing outside win/ includes this.
#pragma once

#include <optional>
#include <string>

#include "win/faults.h"

namespace win::internal {

// Counts a call of `kind`; when a fault is armed for this call, sets the
// last error to its code and returns true, and the caller does nothing else.
bool FaultStrikes(Call kind);

// The host path a call works on. On failure sets the last error and returns
// nothing: 3 for a malformed path or a drive that is not in the table, 21 for
// a drive whose host directory does not exist.
std::optional<std::string> HostPathForCall(const std::string& path);

// Whether `hostPath` is an existing directory (following symbolic links).
bool IsHostDirectory(const std::string& hostPath);

}  // namespace win::internal
