// Writes a benchmark package and, beside it, the files it must install.
#pragma once

#include <string>

#include "shape.h"

namespace bench {

// Writes the package of `shape` to `packagePath` and the 11 files that an
// installation of it leaves into the folder `filesDir` (which must exist).
// The bytes are pseudo-random, the same for every run. Returns false (with
// errno set) on a failed write.
bool WritePackage(const Shape& shape, const std::string& packagePath, const std::string& filesDir);

}  // namespace bench
