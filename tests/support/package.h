// Packages for tests, made in memory: entries of random bytes (from a fixed
// seed, so every run sees the same bytes), part entries with their own
// length field and trailing bytes, zero-length entries, and truncations.
//
// A package is a sequence of entries, each a signed 32-bit little-endian
// length and that many bytes; a part file is a length, a payload and bytes
// that are ignored. The layout, the writing and the reading of a length are
// the tests' and the benchmarks' one account of the format (the fuzz
// targets keep their own on purpose: fuzz/package_bytes.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// The entries of a package in package order, by the file each becomes.
inline constexpr int kEntryCount = 17;
inline constexpr std::array<const char*, kEntryCount> kEntryNames = {
    "NALdemo.hlp", "Nal.cfg", "bu_mess.1", "bu_mess.2", "dat1",     "dat2",
    "dat3",        "dat4",    "dat5",      "dat6",      "dat7",     "message.1",
    "message.2",   "phone.1", "phone.2",   "station.1", "station.2"};
inline constexpr int kFirstPartEntry = 4;  // index of "dat1"
inline constexpr int kPartCount = 7;
inline constexpr const char* kProgramFileName = "NALTrain.exe";

// Whether the entry of an index is a part ("dat1" to "dat7").
inline constexpr bool IsPartEntry(int index) {
  return index >= kFirstPartEntry && index < kFirstPartEntry + kPartCount;
}

// The value of the length field that starts at `field`: 4 bytes,
// little-endian, signed.
inline std::int32_t DecodeLength(const std::uint8_t* field) {
  return static_cast<std::int32_t>(std::uint32_t{field[0]} | std::uint32_t{field[1]} << 8 |
                                   std::uint32_t{field[2]} << 16 | std::uint32_t{field[3]} << 24);
}

// The 11 files a complete installation leaves, sorted by name as
// ListHostDir returns them.
std::vector<std::string> InstalledFileNames();

// `count` random bytes; the same seed gives the same bytes.
Bytes RandomBytes(std::size_t count, std::uint32_t seed);

// A length field: 4 bytes, little-endian.
inline Bytes LengthField(std::int32_t length) {
  const auto value = static_cast<std::uint32_t>(length);
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// An entry: the length of `data`, then `data`.
Bytes Entry(const Bytes& data);

// The content of a part file: the payload's length, the payload, then the
// trailing bytes that the assembly ignores.
Bytes PartFile(const Bytes& payload, const Bytes& trailing = {});

Bytes Concat(std::initializer_list<Bytes> pieces);

// A whole package of 17 entries.
struct Package {
  // Each entry's data, in package order. The part entries' data is a part
  // file (PartFile) of the matching payload.
  std::array<Bytes, kEntryCount> data;
  std::array<Bytes, kPartCount> payloads;
  // "NALTrain.exe": the seven payloads joined.
  Bytes programFile;

  // The first `entryCount` entries, back to back.
  Bytes Encode(int entryCount = kEntryCount) const;
  // What an installed file must hold: an entry's data, or the program file.
  const Bytes& Expected(const std::string& fileName) const;
};

// Sizes of the entries that are not parts (10 of them, in package order),
// of the payloads, and of each part's trailing bytes.
struct PackageShape {
  std::array<std::size_t, 10> fileSizes;
  std::array<std::size_t, kPartCount> payloadSizes;
  std::array<std::size_t, kPartCount> trailingSizes;
};

// A shape with entries of a few kilobytes down to one and zero bytes, a
// part with an empty payload and parts with and without trailing bytes.
PackageShape TypicalShape();
// A shape of a few bytes an entry, for tests that install many packages.
PackageShape SmallShape();

// A valid package of random bytes.
Package MakePackage(std::uint32_t seed, const PackageShape& shape = TypicalShape());

}  // namespace testsupport
