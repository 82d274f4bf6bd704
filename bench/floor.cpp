// The floor: the least a program can do to install a package as the setup
// program must. It makes the same reads, writes and deletions in the same
// order, each entry read whole into one buffer of its own, straight on
// POSIX calls, and nothing else: no drive table, no pending result code, no
// window. It assumes a well-formed package and stops at the first failure.
//
//   bench_floor BACKING PACKAGE TARGET_DIR [--no-join]
//   bench_floor_gauge BACKING PACKAGE TARGET_DIR
//
// bench_floor_gauge also shows the setup program's gauge while it runs
// (floor_gauge.cpp); bench_floor shows nothing (floor_main.cpp).
//
// BACKING is where the entry buffers come from:
//   heap      malloc and free per entry
//   mmap      a fresh anonymous mapping per entry
//   thp       a fresh mapping per entry, on transparent huge pages
//   reuse     one mapping kept for the next entry when it is large enough
//   reuse-thp the same on transparent huge pages
//
// --no-join leaves the seven part files as they are and joins nothing: not
// an installation, but it shows what the round trip of the program file
// through its part files costs.
//
// Prints "run_ns <nanoseconds>": the work alone, from opening the package
// to closing the last file, measured as the engine's run is (bench_engine),
// so that the two compare without either program's start and end.
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "floor.h"
#include "shape.h"

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

enum class Backing { kHeap, kMmap, kThp, kReuse, kReuseThp };

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A mapping whose start is aligned to a huge page, so that the kernel can
// back all of it with huge pages. Its length is whole pages, as the engine's
// (rtl/posix/pages.cpp), so that the part beyond it can be given back.
void* MapAligned(std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  size = (size + page - 1) / page * page;
  const std::size_t length = size + kHugePage;
  void* raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::uint8_t*>(raw);
  const std::size_t head =
      (kHugePage - reinterpret_cast<std::uintptr_t>(raw) % kHugePage) % kHugePage;
  std::uint8_t* aligned = start + head;
  if (head > 0) munmap(start, head);
  std::uint8_t* end = start + length;
  if (end > aligned + size) munmap(aligned + size, static_cast<std::size_t>(end - aligned - size));
  return aligned;
}

void* Map(std::size_t size, bool huge) {
  if (!huge) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
  void* p = MapAligned(size);
  if (p != nullptr) madvise(p, size, MADV_HUGEPAGE);
  return p;
}

class Allocator {
 public:
  explicit Allocator(Backing backing) : backing_(backing) {}

  void* Allocate(std::size_t size) {
    void* p = nullptr;
    switch (backing_) {
      case Backing::kHeap:
        p = std::malloc(size);
        break;
      case Backing::kMmap:
        p = Map(size, false);
        break;
      case Backing::kThp:
        p = Map(size, true);
        break;
      case Backing::kReuse:
      case Backing::kReuseThp:
        if (size > keptSize_) {
          if (kept_ != nullptr) munmap(kept_, keptSize_);
          kept_ = Map(size, backing_ == Backing::kReuseThp);
          keptSize_ = kept_ != nullptr ? size : 0;
        }
        p = kept_;
        break;
    }
    if (p == nullptr) Die("out of memory");
    return p;
  }

  void Free(void* p, std::size_t size) {
    switch (backing_) {
      case Backing::kHeap:
        std::free(p);
        break;
      case Backing::kMmap:
      case Backing::kThp:
        munmap(p, size);
        break;
      case Backing::kReuse:
      case Backing::kReuseThp:
        break;  // kept for the next entry
    }
  }

 private:
  Backing backing_;
  void* kept_ = nullptr;
  std::size_t keptSize_ = 0;
};

void ReadAll(int fd, void* buffer, std::size_t size, const std::string& what) {
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t n = read(fd, bytes, size);
    if (n <= 0) Die("read " + what);
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

void WriteAll(int fd, const void* buffer, std::size_t size, const std::string& what) {
  const auto* bytes = static_cast<const char*>(buffer);
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n <= 0) Die("write " + what);
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::size_t ReadLength(int fd, const std::string& what) {
  std::uint8_t bytes[4];
  ReadAll(fd, bytes, sizeof bytes, what);
  return static_cast<std::uint32_t>(bench::DecodeLength(bytes));
}

int Create(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Die("create " + path);
  return fd;
}

void ExtractEntry(int package, const std::string& path, Allocator& allocator) {
  const std::size_t length = ReadLength(package, "package");
  void* buffer = length > 0 ? allocator.Allocate(length) : nullptr;
  if (length > 0) ReadAll(package, buffer, length, "package");
  const int out = Create(path);
  if (length > 0) WriteAll(out, buffer, length, path);
  close(out);
  if (length > 0) allocator.Free(buffer, length);
}

void JoinProgramFile(const std::string& target, Allocator& allocator) {
  const std::string programPath = target + bench::kProgramFileName;
  const int program = Create(programPath);
  for (int part = 1; part <= bench::kPartCount; ++part) {
    const std::string partPath = target + "dat" + std::to_string(part);
    const int in = open(partPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) Die("open " + partPath);
    const std::size_t length = ReadLength(in, partPath);
    void* buffer = length > 0 ? allocator.Allocate(length) : nullptr;
    if (length > 0) ReadAll(in, buffer, length, partPath);
    close(in);
    if (unlink(partPath.c_str()) != 0) Die("delete " + partPath);
    if (length > 0) WriteAll(program, buffer, length, programPath);
    if (length > 0) allocator.Free(buffer, length);
  }
  close(program);
}

bool ParseBacking(const std::string& name, Backing* backing) {
  static const std::pair<const char*, Backing> kNames[] = {
      {"heap", Backing::kHeap},   {"mmap", Backing::kMmap},          {"thp", Backing::kThp},
      {"reuse", Backing::kReuse}, {"reuse-thp", Backing::kReuseThp},
  };
  for (const auto& [text, value] : kNames) {
    if (name == text) {
      *backing = value;
      return true;
    }
  }
  return false;
}

}  // namespace

namespace bench {

int RunFloor(int argc, char** argv, const std::function<void(int percent)>& progress) {
  Backing backing{};
  const bool join = !(argc == 5 && std::string(argv[4]) == "--no-join");
  if ((argc != 4 && join) || !ParseBacking(argv[1], &backing)) {
    std::fprintf(stderr,
                 "usage: %s heap|mmap|thp|reuse|reuse-thp PACKAGE TARGET_DIR "
                 "[--no-join]\n",
                 argv[0]);
    return 2;
  }
  const std::string target = std::string(argv[3]) + "/";
  Allocator allocator(backing);
  // The setup program's gauge: 10 % after the first entry and after each
  // part, 10 % once the program file is joined and the next entry is out,
  // 100 % at the end.
  auto show = [&progress](int percent) {
    if (progress) progress(percent);
  };

  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const int package = open(argv[2], O_RDONLY | O_CLOEXEC);
  if (package < 0) Die(std::string("open ") + argv[2]);
  int percent = 0;
  for (int entry = 0; entry < bench::kEntryCount; ++entry) {
    ExtractEntry(package, target + bench::kEntryNames[entry], allocator);
    if (join && entry == bench::kFirstPartEntry + bench::kPartCount - 1) {
      JoinProgramFile(target, allocator);
    }
    if (entry == 0 || bench::IsPartEntry(entry) ||
        entry == bench::kFirstPartEntry + bench::kPartCount) {
      percent += 10;
      show(percent);
    }
  }
  show(100);
  close(package);
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  std::printf("run_ns %lld\n", static_cast<long long>(end.tv_sec - start.tv_sec) * 1000000000LL +
                                   (end.tv_nsec - start.tv_nsec));
  return 0;
}

}  // namespace bench
