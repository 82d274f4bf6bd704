// What the tests of the publisher's tool share: the application's files for
// a medium, packages written byte by byte, an installation done by hand
// (reading a package the way the setup program does, without the tool's
// code), and running the built naltep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace naltep_test {

using Bytes = std::vector<std::uint8_t>;

// `count` bytes that look random; the same seed gives the same bytes.
Bytes Pattern(std::size_t count, std::uint32_t seed);

Bytes Concat(const std::vector<Bytes>& pieces);

// A signed 32-bit little-endian length field.
Bytes Le32(std::int32_t value);

// One entry as it lies in a package: a length field and data. The length is
// normally the data's size; a test may set any other.
Bytes RawEntry(std::int32_t length, const Bytes& data);
Bytes Entry(const Bytes& data);

// A part entry's data: the payload's length, the payload, trailing bytes.
Bytes PartData(const Bytes& payload, const Bytes& trailing = {});

// The application's files by name: the ten named files (of different
// sizes, one of them empty) and "NALTrain.exe" of `programSize` bytes.
using Application = std::map<std::string, Bytes>;
Application MakeApplication(std::size_t programSize, std::uint32_t seed = 1);
void WriteApplication(const Application& files, const std::string& dir);

// The entries of a package, read as the setup program reads them; the test
// fails unless the package is exactly 17 sound entries.
std::vector<Bytes> DecodePackage(const Bytes& package);

// A part's payload, from a part entry's data.
Bytes Payload(const Bytes& partData);

// Writes the 10 named files and "NALTrain.exe" of a sound package into
// `dir`, as a successful installation leaves them.
void InstallByHand(const Bytes& package, const std::string& dir);

// Text as bytes.
Bytes Text(const std::string& text);
// A name as a Joliet record holds it: UCS-2, big-endian.
Bytes Ucs2(const std::string& name);
// Where the directory record whose identifier is `name` starts in a disc
// image; the test fails when there is none.
std::ptrdiff_t RecordOf(const Bytes& image, const Bytes& name);

// The built naltep, beside the folder of this test program.
std::string NaltepBinary();

struct RunResult {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `binary` with `args`; its output is caught in files under `scratch`.
RunResult RunProgram(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& scratch);

}  // namespace naltep_test
