// The tool's system calls on Windows: durable writes with FlushFileBuffers,
// the atomic replace with MoveFileEx, wide-character names throughout.
#include <algorithm>
#include <string>
#include <utility>

#include "tools/platform.h"
#include "win/windows/api.h"

namespace naltep::platform {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

bool Fail() {
  lastError = GetLastError();
  return false;
}

// The handles are kept as numbers.
HANDLE Native(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

constexpr DWORD kMaxChunk = DWORD{1} << 30;

// Reads up to `count` bytes at the current position, or at `offset`.
std::int64_t ReadFrom(HANDLE file, char* data, std::size_t count,
                      std::optional<std::uint64_t> offset) {
  std::size_t done = 0;
  while (done < count) {
    OVERLAPPED at{};
    if (offset) {
      const std::uint64_t position = *offset + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
    }
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, kMaxChunk));
    DWORD got = 0;
    if (ReadFile(file, data + done, chunk, &got, offset ? &at : nullptr) == 0) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      Fail();
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::int64_t>(done);
}

// A path in the system's code page, as the command line gives it, for the
// wide-character calls.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

}  // namespace

std::optional<FileStatus> Status(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data) == 0) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileStatus{};
    Fail();
    return std::nullopt;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return FileStatus{FileKind::kDirectory, 0};
  }
  return FileStatus{FileKind::kFile,
                    static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow};
}

bool NameExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeDirectory(const std::string& path) {
  if (CreateDirectoryW(Wide(path).c_str(), nullptr) != 0) return true;
  const DWORD error = GetLastError();
  const auto status = Status(path);
  if (status && status->kind == FileKind::kDirectory) return true;
  SetLastError(error);
  return Fail();
}

std::string LastErrorText() {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, lastError, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : std::string();
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(lastError) : message;
}

Reader::Reader(const std::string& path) {
  const HANDLE file =
      CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Fail();
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

std::int64_t Reader::Read(char* data, std::size_t count) {
  return ReadFrom(Native(handle_), data, count, std::nullopt);
}

// A read at an offset moves a synchronous handle's position as well; it is
// put back, so that Read() goes on where it stood.
std::int64_t Reader::ReadAt(char* data, std::size_t count, std::uint64_t offset) {
  LARGE_INTEGER position{};
  if (SetFilePointerEx(Native(handle_), LARGE_INTEGER{}, &position, FILE_CURRENT) == 0) {
    Fail();
    return -1;
  }
  const std::int64_t got = ReadFrom(Native(handle_), data, count, offset);
  if (SetFilePointerEx(Native(handle_), position, nullptr, FILE_BEGIN) == 0) {
    Fail();
    return -1;
  }
  return got;
}

std::optional<std::uint64_t> Reader::Size() {
  LARGE_INTEGER size{};
  if (GetFileSizeEx(Native(handle_), &size) == 0) {
    Fail();
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

void Reader::Close() {
  if (IsOpen()) CloseHandle(Native(std::exchange(handle_, kClosed)));
}

// The name takes the process's id and a counter; CREATE_NEW makes sure no
// other file is taken over.
Writer::Writer(const std::string& dir, const std::string& name, bool /*executable*/) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string unique =
        std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    const std::string path = JoinPath(dir, "." + name + ".tmp-" + unique);
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      path_ = path;
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  Fail();
}

Writer::~Writer() {
  if (IsOpen()) CloseHandle(Native(handle_));
}

bool Writer::Write(const char* data, std::size_t count) {
  while (count > 0) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count, kMaxChunk));
    DWORD taken = 0;
    if (WriteFile(Native(handle_), data, chunk, &taken, nullptr) == 0) return Fail();
    if (taken == 0) {
      SetLastError(ERROR_DISK_FULL);
      return Fail();
    }
    data += taken;
    count -= taken;
  }
  return true;
}

bool Writer::FinishDurably() {
  const HANDLE file = Native(std::exchange(handle_, kClosed));
  const bool flushed = FlushFileBuffers(file) != 0 || Fail();
  const bool closed = CloseHandle(file) != 0 || Fail();
  return flushed && closed;
}

bool ReplaceDurably(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
         Fail();
}

void RemoveQuietly(const std::string& path) { DeleteFileW(Wide(path).c_str()); }

std::string ThisProgram() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return Narrow(name);
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace naltep::platform
