/*
 * Builds the package bytes the tests install and the contents they expect back. MakePackage fills
 * each entry with seeded random bytes, wrapping part payloads through PartFile and joining them in
 * order into the program file. Encode then puts a length before each entry's data, so a part
 * carries two lengths, one inside the other. Expected answers from the same Package, so both sides
 * share one source.
 */
#include "support/package.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace testsupport {

std::vector<std::string> InstalledFileNames() {
  std::vector<std::string> names;
  for (const char* name : kEntryNames) {
    // Parts are not left on disk: 17 entries less 7 parts, plus the program file, make 11 names.
    if (std::string(name).starts_with("dat")) continue;
    names.emplace_back(name);
  }
  names.emplace_back(kProgramFileName);
  // Sorting is by byte value, so capitals come first: "NALTrain.exe", "NALdemo.hlp", "Nal.cfg",
  // "bu_mess.1".
  std::sort(names.begin(), names.end());
  return names;
}

Bytes RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator() & 0xFF);
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> pieces) {
  Bytes all;
  for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

Bytes Entry(const Bytes& data) {
  return Concat({LengthField(static_cast<std::int32_t>(data.size())), data});
}

// The length counts the payload alone: an empty payload with 2 trailing bytes gives 6 bytes, and
// Entry makes that 10.
Bytes PartFile(const Bytes& payload, const Bytes& trailing) {
  return Concat({LengthField(static_cast<std::int32_t>(payload.size())), payload, trailing});
}

// `entryCount` must lie between 0 and kEntryCount; 0 gives no bytes.
Bytes Package::Encode(int entryCount) const {
  Bytes all;
  for (int i = 0; i < entryCount; ++i) {
    const Bytes entry = Entry(data[static_cast<std::size_t>(i)]);
    all.insert(all.end(), entry.begin(), entry.end());
  }
  return all;
}

// The reference points into this Package and lives no longer than it does.
const Bytes& Package::Expected(const std::string& fileName) const {
  if (fileName == kProgramFileName) return programFile;
  for (std::size_t i = 0; i < kEntryNames.size(); ++i) {
    if (fileName == kEntryNames[i]) return data[i];
  }
  throw std::invalid_argument("no installed file is called " + fileName);
}

PackageShape TypicalShape() {
  return {
      .fileSizes = {5000, 213, 1, 0, 3000, 77, 300, 2, 1024, 999},
      .payloadSizes = {700, 0, 1300, 1, 64, 250, 9},
      .trailingSizes = {0, 3, 0, 5, 1, 0, 17},
  };
}

PackageShape SmallShape() {
  return {
      .fileSizes = {5, 3, 1, 0, 4, 2, 3, 1, 2, 3},
      .payloadSizes = {3, 0, 5, 1, 1, 1, 2},
      .trailingSizes = {0, 2, 0, 1, 0, 0, 3},
  };
}

Package MakePackage(std::uint32_t seed, const PackageShape& shape) {
  // Every piece gets a seed of its own, so that no two entries share bytes
  // by accident and a byte out of place shows.
  std::uint32_t pieceSeed = seed * 1000;
  Package package;
  // Advances only at entries that are not parts, so entry 11 ("message.1") takes fileSizes[4].
  std::size_t file = 0;
  for (int i = 0; i < kEntryCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    if (IsPartEntry(i)) {
      const auto part = static_cast<std::size_t>(i - kFirstPartEntry);
      package.payloads[part] = RandomBytes(shape.payloadSizes[part], ++pieceSeed);
      package.data[index] =
          PartFile(package.payloads[part], RandomBytes(shape.trailingSizes[part], ++pieceSeed));
      package.programFile.insert(package.programFile.end(), package.payloads[part].begin(),
                                 package.payloads[part].end());
    } else {
      package.data[index] = RandomBytes(shape.fileSizes[file++], ++pieceSeed);
    }
  }
  return package;
}

}  // namespace testsupport
