#include "shape.h"

#include <algorithm>
#include <numeric>

namespace bench {

namespace {

// Sizes in 1/1024 of the whole (so in MiB for a package of 1 GiB). The
// parts add up to 640, the other entries to 384.
constexpr std::array<std::uint64_t, kPartCount> kPartShares = {100, 96, 92, 92, 88, 88, 84};
constexpr std::array<std::uint64_t, 10> kFileShares = {96, 0, 80, 64, 48, 40, 32, 0, 16, 8};
// The two entries of no share hold a few bytes, whatever the whole.
constexpr std::uint64_t kTinyEntries[] = {37, 5};

}  // namespace

std::uint64_t Shape::PackageSize() const {
  return std::accumulate(dataSizes.begin(), dataSizes.end(), std::uint64_t{4} * kEntryCount);
}

std::uint64_t Shape::ProgramFileSize() const {
  return std::accumulate(payloadSizes.begin(), payloadSizes.end(), std::uint64_t{0});
}

std::uint64_t Shape::InstalledSize() const {
  std::uint64_t size = ProgramFileSize();
  for (int entry = 0; entry < kEntryCount; ++entry) {
    if (!IsPartEntry(entry)) size += dataSizes[entry];
  }
  return size;
}

std::uint64_t Shape::LargestEntry() const {
  return *std::max_element(dataSizes.begin(), dataSizes.end());
}

Shape ShapeOfSize(std::uint64_t mebibytes) {
  Shape shape;
  const std::uint64_t unit = mebibytes * 1024;  // 1/1024 of the whole, in bytes
  int file = 0;
  int tiny = 0;
  for (int entry = 0; entry < kEntryCount; ++entry) {
    if (IsPartEntry(entry)) {
      const int part = entry - kFirstPartEntry;
      shape.payloadSizes[part] = kPartShares[part] * unit;
      shape.trailingSizes[part] = 512 * static_cast<std::uint64_t>(part);  // 0 for the first
      shape.dataSizes[entry] = 4 + shape.payloadSizes[part] + shape.trailingSizes[part];
    } else {
      const std::uint64_t share = kFileShares[file++];
      shape.dataSizes[entry] = share > 0 ? share * unit : kTinyEntries[tiny++];
    }
  }
  return shape;
}

}  // namespace bench
