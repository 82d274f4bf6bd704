/*
 * Generates a benchmark package and the files expected from installing it in one pass, so that
 * both hold the same bytes. WritePackage walks the entries in order, writing a length field and
 * then data from one pseudo-random stream through WriteBytes. Part entries feed the joined program
 * file, other entries a file of their own. The first failure ends the run and leaves partial files
 * behind.
 */
#include "package_writer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace bench {

namespace {

struct FileCloser {
  // The result of fclose is dropped here, so WritePackage flushes each file first to catch late
  // write errors.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A splitmix64 stream: fast, and the same bytes on every machine.
class Bytes {
 public:
  void Fill(std::uint8_t* out, std::size_t size) {
    // Each step yields 8 bytes; 13 bytes take two steps, and the last 3 bytes of the second are
    // discarded.
    for (std::size_t i = 0; i < size; i += 8) {
      state_ += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = state_;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      z ^= z >> 31;
      std::memcpy(out + i, &z, std::min<std::size_t>(8, size - i));
    }
  }

 private:
  std::uint64_t state_ = 0;
};

bool Write(std::FILE* file, const void* data, std::size_t size) {
  return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// A length field as the tests write it (support/package.h).
bool WriteLength(std::FILE* file, std::uint64_t length) {
  const testsupport::Bytes field = testsupport::LengthField(static_cast<std::int32_t>(length));
  return Write(file, field.data(), field.size());
}

// Writes `size` fresh bytes to `first` and, when given, to `second`.
bool WriteBytes(Bytes& bytes, std::uint64_t size, std::FILE* first, std::FILE* second) {
  // Chunks of 1 MiB bound the memory used and, being a multiple of 8, leave the stream unchanged
  // by the splitting.
  std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
  while (size > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, chunk.size()));
    bytes.Fill(chunk.data(), n);
    if (!Write(first, chunk.data(), n)) return false;
    if (second != nullptr && !Write(second, chunk.data(), n)) return false;
    size -= n;
  }
  return true;
}

FilePtr Open(const std::string& path) { return FilePtr(std::fopen(path.c_str(), "wb")); }

}  // namespace

bool WritePackage(const Shape& shape, const std::string& packagePath, const std::string& filesDir) {
  FilePtr package = Open(packagePath);
  FilePtr program = Open(filesDir + "/" + kProgramFileName);
  if (!package || !program) return false;
  Bytes bytes;
  for (int entry = 0; entry < kEntryCount; ++entry) {
    if (!WriteLength(package.get(), shape.dataSizes[entry])) return false;
    if (IsPartEntry(entry)) {
      const int part = entry - kFirstPartEntry;
      // Only the payload reaches the program file; the inner length and the trailing bytes stay in
      // the package.
      if (!WriteLength(package.get(), shape.payloadSizes[part]) ||
          !WriteBytes(bytes, shape.payloadSizes[part], package.get(), program.get()) ||
          !WriteBytes(bytes, shape.trailingSizes[part], package.get(), nullptr)) {
        return false;
      }
    } else {
      FilePtr file = Open(filesDir + "/" + kEntryNames[entry]);
      if (!file || !WriteBytes(bytes, shape.dataSizes[entry], package.get(), file.get()) ||
          std::fflush(file.get()) != 0) {
        return false;
      }
    }
  }
  return std::fflush(package.get()) == 0 && std::fflush(program.get()) == 0;
}

}  // namespace bench
