// Fuzz target: arbitrary bytes as a disc image, read by the publisher's tool
// as the program runs it: `naltep list IMAGE` and `naltep verify IMAGE
// TARGET`. The input is the image from its volume descriptors on (block
// 16); the 16 blocks before them, which no reader looks at, are zeros. After
// every input it checks, against its own reading of the bytes,
//
//  - that list and verify end (libFuzzer's -timeout) with exit status 0 or
//    1, every message naming the image or the target;
//  - that list says the disc installs cleanly only when Windows would read
//    it so: the volume lies within the image file, the Joliet tree's root
//    holds a file NALTEP that lies within the image, and its bytes are a
//    package of 17 complete entries whose seven parts are well-formed;
//  - that the image is left unchanged.
//
// Crashes, reads out of bounds, undefined behaviour and leaks are found by
// the sanitizers that this target is built with; growing memory by
// libFuzzer's -rss_limit_mb.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/naltep_run.h"
#include "fuzz/package_bytes.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Bytes;
using fuzz::DataAt;
using fuzz::Expect;
using fuzz::kEntryCount;
using fuzz::Naltep;
using fuzz::ReadHostFile;
using fuzz::Run;
using fuzz::WriteHostFile;

constexpr std::size_t kBlock = 2048;
constexpr std::size_t kSystemArea = 16 * kBlock;

fs::path workDir;

std::uint32_t Le32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// The extent of a folder record at `at`: where its bytes start, how many.
struct Extent {
  std::uint64_t offset;
  std::uint64_t size;
};
Extent ExtentAt(const Bytes& image, std::size_t at) {
  return {(std::uint64_t{Le32(image, at + 2)} + image[at + 1]) * kBlock, Le32(image, at + 10)};
}

// The file NALTEP in the root of the Joliet tree, read the way Windows
// reads it: the first supplementary volume descriptor with a Joliet escape,
// its root folder, the first record named "NALTEP" (a version after a ";",
// and a dot before it, dropped) that is no folder.
std::optional<Extent> JolietPackage(const Bytes& image) {
  for (std::size_t block = 16; (block + 1) * kBlock <= image.size(); ++block) {
    const std::size_t at = block * kBlock;
    if (std::string(image.begin() + at + 1, image.begin() + at + 6) != "CD001" ||
        image[at] == 255) {
      return std::nullopt;
    }
    const std::uint8_t level = image[at + 90];
    if (image[at] != 2 || image[at + 88] != '%' || image[at + 89] != '/' ||
        (level != '@' && level != 'C' && level != 'E')) {
      continue;
    }
    const Extent root = ExtentAt(image, at + 156);
    if (root.offset + root.size > image.size()) return std::nullopt;
    for (std::size_t pos = 0; pos < root.size;) {
      const std::size_t record = root.offset + pos;
      const std::size_t length = image[record];
      if (length == 0) {
        pos = (pos / kBlock + 1) * kBlock;
        continue;
      }
      if (length < 34 || pos % kBlock + length > kBlock || pos + length > root.size) break;
      pos += length;
      const std::size_t nameLength = image[record + 32];
      if (33 + nameLength > length || (image[record + 25] & 0x06) != 0) continue;
      std::string name;
      for (std::size_t i = 0; i + 1 < nameLength; i += 2) {
        const int c = image[record + 33 + i] << 8 | image[record + 34 + i];
        name += c < 0x80 ? static_cast<char>(c) : '?';
      }
      name = name.substr(0, name.rfind(';'));
      if (name.size() > 1 && name.back() == '.') name.pop_back();
      if (name == "NALTEP") return ExtentAt(image, record);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// Whether `package` holds 17 complete entries whose parts are well-formed.
bool CleanPackage(const Bytes& package) {
  std::size_t at = 0;
  for (int number = 1; number <= kEntryCount; ++number) {
    const std::optional<Bytes> data = DataAt(package, at);
    if (!data) return false;
    if (number >= fuzz::kFirstPartNumber && number <= fuzz::kLastPartNumber && !DataAt(*data, 0))
      return false;
    at += 4 + data->size();
  }
  return true;
}

void ExpectMessages(const Run& run, const std::vector<std::string>& paths, const char* command) {
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    bool named = false;
    for (const std::string& path : paths) named = named || line.starts_with("naltep: " + path);
    Expect(named, std::string(command) + "'s message names nothing it was given: " + line);
  }
  Expect(run.status == 0 || run.status == 1,
         std::string(command) + "'s exit status " + std::to_string(run.status));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workDir = fuzz::MakeWorkFolder();
  fs::create_directory(workDir / "target");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes image(kSystemArea, 0);
  image.insert(image.end(), data, data + size);
  const std::string path = (workDir / "disc.iso").string();
  const std::string target = (workDir / "target").string();
  WriteHostFile(path, image);

  const Run list = Naltep({"list", path});
  ExpectMessages(list, {path}, "list");
  if (list.status == 0) {
    Expect(image.size() >= 17 * kBlock &&
               std::uint64_t{Le32(image, kSystemArea + 80)} * kBlock <= image.size(),
           "list passes a volume larger than its image");
    const std::optional<Extent> package = JolietPackage(image);
    Expect(package.has_value(), "list passes a disc on which Windows finds no NALTEP");
    Expect(package->offset + package->size <= image.size(),
           "list passes a disc whose NALTEP for Windows lies beyond the image");
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(package->offset);
    Expect(CleanPackage(Bytes(begin, begin + static_cast<std::ptrdiff_t>(package->size))),
           "list passes a disc whose NALTEP for Windows is no sound package");
  }

  const Run verify = Naltep({"verify", path, target});
  ExpectMessages(verify, {path, target}, "verify");
  Expect(verify.status == 1, "verify passes an empty installation");
  Expect(ReadHostFile(path) == image, "the image changed");
  return 0;
}
