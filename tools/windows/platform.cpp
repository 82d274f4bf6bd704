// The tool's system calls on Windows: durable writes with FlushFileBuffers,
// the atomic replace with MoveFileEx, wide-character names throughout,
// converted from and to UTF-8 at each call (win/windows/text.h).
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tools/platform.h"
#include "win/windows/api.h"
#include "win/windows/system_dll.h"
#include "win/windows/text.h"

// CommandLineToArgvW, for the arguments as the wide command line has them.
#include <shellapi.h>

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

// A path for the wide-character calls is Wide(path): nothing, with the last
// error ERROR_INVALID_NAME, where the path is no valid UTF-8, so that such a
// path fails as a name Windows cannot take.
using win::internal::Utf8;
using win::internal::Wide;

}  // namespace

std::optional<FileStatus> Status(const std::string& path) {
  const auto name = Wide(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!name || GetFileAttributesExW(name->c_str(), GetFileExInfoStandard, &data) == 0) {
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
  const auto name = Wide(path);
  return name && GetFileAttributesW(name->c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string AbsolutePath(const std::string& path) {
  const auto name = Wide(path);
  if (!name) return {};
  const DWORD length = GetFullPathNameW(name->c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(name->c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return {};
  full.resize(written);
  return Utf8(full);
}

std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  const auto pattern = Wide(JoinPath(dir, "*"));
  WIN32_FIND_DATAW found{};
  const HANDLE search = pattern ? FindFirstFileW(pattern->c_str(), &found) : INVALID_HANDLE_VALUE;
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  return names;
}

bool MakeDirectory(const std::string& path) {
  const auto name = Wide(path);
  if (name && CreateDirectoryW(name->c_str(), nullptr) != 0) return true;
  const DWORD error = GetLastError();
  const auto status = Status(path);
  if (status && status->kind == FileKind::kDirectory) return true;
  SetLastError(error);
  return Fail();
}

std::string LastErrorText() {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, lastError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Utf8(std::wstring(text, length)) : std::string();
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(lastError) : message;
}

Reader::Reader(const std::string& path) {
  const auto name = Wide(path);
  const HANDLE file =
      name ? CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
           : INVALID_HANDLE_VALUE;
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
    const auto wide = Wide(path);
    if (!wide) break;
    const HANDLE file = CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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

bool Writer::WriteAt(const char* data, std::size_t count, std::uint64_t offset) {
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count, kMaxChunk));
    DWORD taken = 0;
    if (WriteFile(Native(handle_), data, chunk, &taken, &at) == 0) return Fail();
    if (taken == 0) {
      SetLastError(ERROR_DISK_FULL);
      return Fail();
    }
    data += taken;
    count -= taken;
    offset += taken;
  }
  return true;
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
  const auto source = Wide(from);
  const auto destination = source ? Wide(to) : std::nullopt;
  return (destination && MoveFileExW(source->c_str(), destination->c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) ||
         Fail();
}

void RemoveQuietly(const std::string& path) {
  if (const auto name = Wide(path)) DeleteFileW(name->c_str());
}

namespace {

// Set by the console's control handler, which Windows runs on a thread of
// its own.
std::atomic<bool> interrupted{false};
int guards = 0;

BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupted = true;
  return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  if (guards++ > 0) return;
  interrupted = false;
  SetConsoleCtrlHandler(NoteInterrupt, TRUE);
}

InterruptGuard::~InterruptGuard() {
  if (--guards > 0) return;
  SetConsoleCtrlHandler(NoteInterrupt, FALSE);
  // As Windows ends a program on Ctrl-C.
  if (interrupted) ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool Interrupted() { return interrupted; }

void RemoveEmptyFolder(const std::string& path) {
  if (const auto name = Wide(path)) RemoveDirectoryW(name->c_str());
}

std::string ThisProgram() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return Utf8(name);
    }
    name.resize(name.size() * 2);
  }
}

// The command line as the system keeps it, in UTF-16; argv holds it in the
// code page, which cannot hold every name.
std::vector<std::string> Arguments(int /*argc*/, char** /*argv*/) {
  // From the system folder, after the start has restricted the search
  // there (win/windows/system_dll.h): imported at load time, shell32 would
  // bring the DLLs it needs from beside the program.
  auto* const split =
      win::SystemFunction<decltype(CommandLineToArgvW)>(L"shell32.dll", "CommandLineToArgvW");
  int count = 0;
  wchar_t** const words = split != nullptr ? split(GetCommandLineW(), &count) : nullptr;
  std::vector<std::string> arguments;
  for (int i = 1; words != nullptr && i < count; ++i) arguments.push_back(Utf8(words[i]));
  LocalFree(words);
  return arguments;
}

// A console takes the text as UTF-16, whatever its code page; a file or a
// pipe gets the UTF-8 bytes, as the Linux build writes them.
void Write(std::FILE* stream, const std::string& text) {
  // The C runtime hands its handles out as numbers.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  const auto wide = GetConsoleMode(handle, &mode) != 0 ? Wide(text) : std::nullopt;
  if (!wide) {
    std::fputs(text.c_str(), stream);
    return;
  }
  std::fflush(stream);
  DWORD written = 0;
  WriteConsoleW(handle, wide->data(), static_cast<DWORD>(wide->size()), &written, nullptr);
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace naltep::platform
