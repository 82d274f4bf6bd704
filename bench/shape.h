// The packages the benchmarks install: 17 entries in package order, the
// seven parts holding five eighths of the whole (the program file), the
// other ten entries from a few bytes to a tenth of the whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace bench {

inline constexpr int kEntryCount = 17;
inline constexpr int kFirstPart = 4;  // index of "dat1"
inline constexpr int kPartCount = 7;

inline constexpr std::array<const char*, kEntryCount> kEntryNames = {
    "NALdemo.hlp", "Nal.cfg", "bu_mess.1", "bu_mess.2", "dat1",     "dat2",
    "dat3",        "dat4",    "dat5",      "dat6",      "dat7",     "message.1",
    "message.2",   "phone.1", "phone.2",   "station.1", "station.2"};
inline constexpr const char* kProgramFileName = "NALTrain.exe";

inline bool IsPart(int entry) { return entry >= kFirstPart && entry < kFirstPart + kPartCount; }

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
