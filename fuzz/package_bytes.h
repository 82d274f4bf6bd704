// What the fuzz targets share: their own reading of a package's bytes, made
// without the code under test, the host files they write and read in a
// folder of their own, and how a failed check ends the input. The package's
// layout and lengths are read here once more on purpose, apart from the
// engine, naltep and the tests' packages (tests/support/package.h), so that a
// fault shared by those cannot hide from the fuzz targets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kEntryCount = 17;
// The file that each entry becomes, in package order.
inline constexpr const char* kEntryNames[kEntryCount] = {
    "NALdemo.hlp", "Nal.cfg", "bu_mess.1", "bu_mess.2", "dat1",     "dat2",
    "dat3",        "dat4",    "dat5",      "dat6",      "dat7",     "message.1",
    "message.2",   "phone.1", "phone.2",   "station.1", "station.2"};
inline constexpr const char* kProgramFileName = "NALTrain.exe";
// The part entries "dat1" to "dat7": where the first stands in kEntryNames,
// and how many there are.
inline constexpr int kFirstPartIndex = 4;
inline constexpr int kPartCount = 7;

// Ends the input: libFuzzer keeps it as a crash, with `what` before it.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Expect(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

inline Bytes ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteHostFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  Expect(out.good(), "cannot write " + path.string());
}

// A new temporary folder for the target's files, removed when the process
// ends (fuzz/run removes its own temporary folder, however the run ends).
inline std::filesystem::path MakeWorkFolder() {
  static std::filesystem::path folder;
  std::string pattern = (std::filesystem::temp_directory_path() / "naltep-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a temporary folder");
  folder = std::filesystem::canonical(pattern);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return folder;
}

// A length field at `at`, if four bytes are there.
inline std::optional<std::int32_t> LengthAt(const Bytes& bytes, std::size_t at) {
  if (bytes.size() < 4 || at > bytes.size() - 4) return std::nullopt;
  const std::uint32_t value = std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                              std::uint32_t{bytes[at + 2]} << 16 |
                              std::uint32_t{bytes[at + 3]} << 24;
  return static_cast<std::int32_t>(value);
}

// The data of a length field at `at` when the field and all its bytes are
// there: a length that is not negative and reaches no further than `bytes`.
inline std::optional<Bytes> DataAt(const Bytes& bytes, std::size_t at) {
  const std::optional<std::int32_t> length = LengthAt(bytes, at);
  if (!length || *length < 0 || static_cast<std::size_t>(*length) > bytes.size() - at - 4) {
    return std::nullopt;
  }
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at + 4);
  return Bytes(begin, begin + *length);
}

}  // namespace fuzz
