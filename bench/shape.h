// The packages the benchmarks install: 17 entries in package order, the
// seven parts holding five eighths of the whole (the program file), the
// other ten entries from a few bytes to a tenth of the whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "support/package.h"

namespace bench {

// The package's layout, as the tests have it.
using testsupport::DecodeLength;
using testsupport::IsPartEntry;
using testsupport::kEntryCount;
using testsupport::kEntryNames;
using testsupport::kFirstPartEntry;
using testsupport::kPartCount;
using testsupport::kProgramFileName;

struct Shape {
  // Each entry's data size; a part's data is its 4-byte length, its payload
  // and its trailing bytes.
  std::array<std::uint64_t, kEntryCount> dataSizes{};
  std::array<std::uint64_t, kPartCount> payloadSizes{};
  std::array<std::uint64_t, kPartCount> trailingSizes{};

  std::uint64_t PackageSize() const;      // the package file
  std::uint64_t InstalledSize() const;    // the 11 files it installs
  std::uint64_t LargestEntry() const;     // the largest entry's data
  std::uint64_t ProgramFileSize() const;  // the seven payloads
};

// The shape of a package of about `mebibytes` MiB.
Shape ShapeOfSize(std::uint64_t mebibytes);

}  // namespace bench
