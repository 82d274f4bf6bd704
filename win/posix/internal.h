// Private glue between the files of the POSIX stand-in.
#pragma once

#include <optional>
#include <string>

#include "win/internal.h"

namespace win::internal {

// The host path a call works on. On failure sets the last error and returns
// nothing: 3 for a malformed path or a drive that is not in the table, 21 for
// a drive whose host directory does not exist.
std::optional<std::string> HostPathForCall(const std::string& path);

// Whether `hostPath` is an existing directory (following symbolic links).
bool IsHostDirectory(const std::string& hostPath);

}  // namespace win::internal
