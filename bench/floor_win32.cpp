// The floor under Windows (Wine): the installation's own reads, writes and
// deletions in its order, each entry read whole into one buffer of its own,
// on ReadFile, WriteFile and DeleteFileW with buffers from VirtualAlloc,
// and nothing else. The Windows counterpart of bench_floor. It assumes a
// well-formed package and stops at the first failure.
//
//   bench_floor_win32 fresh|reuse PACKAGE TARGET_DIR      (Windows paths)
//
//   fresh  a new VirtualAlloc block per entry, freed after it
//   reuse  one block kept for the next entry when it is large enough, as
//          the engine keeps its buffers (rtl/memory.cpp)
//
// Prints "run_ns <nanoseconds>" and "run_cpu_ns <nanoseconds>" for the work
// from opening the package to closing the program file (run_clock_win32.h).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "run_clock_win32.h"
#include "shape.h"

namespace {

[[noreturn]] void Die(const std::wstring& what) {
  std::fprintf(stderr, "bench_floor_win32: %ls: error %lu\n", what.c_str(), GetLastError());
  std::exit(1);
}

class Allocator {
 public:
  explicit Allocator(bool reuse) : reuse_(reuse) {}

  void* Allocate(std::size_t size) {
    if (reuse_ && size <= keptSize_) return kept_;
    if (kept_ != nullptr) VirtualFree(kept_, 0, MEM_RELEASE);
    kept_ = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (kept_ == nullptr) Die(L"out of memory");
    keptSize_ = size;
    return kept_;
  }

  void Free() {
    if (reuse_) return;  // kept for the next entry
    VirtualFree(kept_, 0, MEM_RELEASE);
    kept_ = nullptr;
    keptSize_ = 0;
  }

 private:
  bool reuse_;
  void* kept_ = nullptr;
  std::size_t keptSize_ = 0;
};

void ReadAll(HANDLE file, void* buffer, DWORD size, const std::wstring& what) {
  DWORD got = 0;
  if (ReadFile(file, buffer, size, &got, nullptr) == 0 || got != size) Die(L"read " + what);
}

void WriteAll(HANDLE file, const void* buffer, DWORD size, const std::wstring& what) {
  DWORD taken = 0;
  if (WriteFile(file, buffer, size, &taken, nullptr) == 0 || taken != size) Die(L"write " + what);
}

DWORD ReadLength(HANDLE file, const std::wstring& what) {
  std::uint8_t bytes[4];
  ReadAll(file, bytes, sizeof bytes, what);
  return static_cast<DWORD>(bench::DecodeLength(bytes));
}

HANDLE Open(const std::wstring& path, bool create) {
  const HANDLE file =
      CreateFileW(path.c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Die(L"open " + path);
  return file;
}

// A name from the command line or the package table (the system's code page).
std::wstring Wide(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
  return wide;
}

void ExtractEntry(HANDLE package, const std::wstring& path, Allocator& allocator) {
  const DWORD length = ReadLength(package, L"package");
  void* buffer = length > 0 ? allocator.Allocate(length) : nullptr;
  if (length > 0) ReadAll(package, buffer, length, L"package");
  const HANDLE out = Open(path, true);
  if (length > 0) WriteAll(out, buffer, length, path);
  CloseHandle(out);
  if (length > 0) allocator.Free();
}

void JoinProgramFile(const std::wstring& target, Allocator& allocator) {
  const std::wstring programPath = target + Wide(bench::kProgramFileName);
  const HANDLE program = Open(programPath, true);
  for (int part = 1; part <= bench::kPartCount; ++part) {
    const std::wstring partPath = target + L"dat" + std::to_wstring(part);
    const HANDLE in = Open(partPath, false);
    const DWORD length = ReadLength(in, partPath);
    void* buffer = length > 0 ? allocator.Allocate(length) : nullptr;
    if (length > 0) ReadAll(in, buffer, length, partPath);
    CloseHandle(in);
    if (DeleteFileW(partPath.c_str()) == 0) Die(L"delete " + partPath);
    if (length > 0) WriteAll(program, buffer, length, programPath);
    if (length > 0) allocator.Free();
  }
  CloseHandle(program);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string backing = argc == 4 ? argv[1] : "";
  if (backing != "fresh" && backing != "reuse") {
    std::fprintf(stderr, "usage: bench_floor_win32 fresh|reuse PACKAGE TARGET_DIR\n");
    return 2;
  }
  std::wstring target = Wide(argv[3]);
  if (target.back() != L'\\') target += L'\\';
  Allocator allocator(backing == "reuse");

  const bench::RunClock clock;
  const HANDLE package = Open(Wide(argv[2]), false);
  for (int entry = 0; entry < bench::kEntryCount; ++entry) {
    ExtractEntry(package, target + Wide(bench::kEntryNames[entry]), allocator);
    if (entry == bench::kFirstPartEntry + bench::kPartCount - 1) JoinProgramFile(target, allocator);
  }
  CloseHandle(package);
  clock.Print();
  return 0;
}
