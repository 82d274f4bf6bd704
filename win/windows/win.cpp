// File handles, deletion, directory creation, the current directory and the
// program's file name, on the real Windows calls. Paths go in as UTF-8 and
// are handed to the wide-character functions; Windows' own error codes come
// back unchanged.
#include "win/win.h"

#include <algorithm>
#include <optional>
#include <string>

#include "win/internal.h"
#include "win/windows/api.h"
#include "win/windows/text.h"

namespace win {
namespace {

// Our handles are the system's, kept as numbers.
::HANDLE Native(HANDLE file) {
  return reinterpret_cast<::HANDLE>(file);  // NOLINT(performance-no-int-to-ptr)
}

// The most one ReadFile or WriteFile moves; larger transfers are split.
constexpr DWORD kMaxChunk = DWORD{1} << 30;

// A text of unknown length from a call that is given a buffer and says how
// long the text is, or how large the buffer must be: GetCurrentDirectoryW.
template <typename Call>
std::optional<std::wstring> GrowingText(Call call) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = call(static_cast<DWORD>(text.size()), text.data());
    if (length == 0) return std::nullopt;
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(length);
  }
}

constexpr ::DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path the system resolves an open file or folder to, "\\?\C:\...".
std::optional<std::wstring> FinalPath(::HANDLE handle) {
  return GrowingText([handle](::DWORD size, wchar_t* buffer) {
    return GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
}

// Whether the open `entry` is what stands at `name` itself, and not a file
// that a link at the name leads to: its final path is its folder's final
// path followed by the name. (Wine shows a Unix link to a Windows program
// as the file it leads to, reparse point or not.)
bool IsTheNameItself(::HANDLE entry, const std::wstring& name) {
  const auto full = GrowingText([&name](::DWORD size, wchar_t* buffer) {
    return GetFullPathNameW(name.c_str(), size, buffer, nullptr);
  });
  if (!full) return false;
  const std::size_t slash = full->find_last_of(L"\\/");
  if (slash == std::wstring::npos) return false;
  const ::HANDLE folder = CreateFileW(full->substr(0, slash + 1).c_str(), 0, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == kNativeInvalidHandle) return false;
  auto expected = FinalPath(folder);
  ::CloseHandle(folder);
  const auto actual = FinalPath(entry);
  if (!expected || !actual) return false;
  if (expected->empty() || expected->back() != L'\\') *expected += L'\\';
  *expected += full->substr(slash + 1);
  return CompareStringOrdinal(expected->c_str(), -1, actual->c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Marks the open `entry` to go when it is closed, if it is a file, a hard
// link or a symbolic link that stands at `name` itself; returns why not
// otherwise: 5 for a folder (a junction too), 1920 for a link that shows
// only as the file it leads to.
::DWORD MarkForDeletion(::HANDLE entry, const std::wstring& name) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(entry, &info) == 0) return ::GetLastError();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_ACCESS_DENIED;
  if (!IsTheNameItself(entry, name)) return ERROR_CANT_ACCESS_FILE;
  // Its one member is named after the DeleteFile macro: set in order.
  FILE_DISPOSITION_INFO dispose{TRUE};
  if (SetFileInformationByHandle(entry, FileDispositionInfo, &dispose, sizeof dispose) == 0) {
    return ::GetLastError();
  }
  return ERROR_SUCCESS;
}

// Removes what stands at `name`, never what a link there leads to.
bool RemoveEntry(const std::wstring& name) {
  const ::HANDLE entry =
      CreateFileW(name.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (entry == kNativeInvalidHandle) return false;
  const ::DWORD refusal = MarkForDeletion(entry, name);
  ::CloseHandle(entry);  // a marked entry goes now
  if (refusal == ERROR_SUCCESS) return true;
  ::SetLastError(refusal);
  return false;
}

// Creates the file afresh: a new file that must not exist yet, nor be
// reached through a reparse point; when the name is taken, what stands
// there is removed first (RemoveEntry), so that a link is never followed,
// and one put there in between makes the create fail with 80.
HANDLE CreateReplacing(const std::wstring& name, ::DWORD desired) {
  auto createNew = [&] {
    return CreateFileW(name.c_str(), desired, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  };
  ::HANDLE file = createNew();
  if (file == kNativeInvalidHandle && ::GetLastError() == ERROR_FILE_EXISTS) {
    if (!RemoveEntry(name)) return kInvalidHandleValue;
    file = createNew();
  }
  if (file == kNativeInvalidHandle) return kInvalidHandleValue;
  ::SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(file);
}

}  // namespace

DWORD GetLastError() { return ::GetLastError(); }

void SetLastError(DWORD code) { ::SetLastError(code); }

HANDLE CreateFile(const std::string& path, Access access, Creation creation) {
  if (internal::FaultStrikes(Call::kCreateFile)) return kInvalidHandleValue;
  const auto wide = internal::Wide(path);
  if (!wide) return kInvalidHandleValue;
  const ::DWORD desired = access == Access::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // Not inherited by child programs: no security attributes.
  if (creation == Creation::kCreateAlways) return CreateReplacing(*wide, desired);

  // For writing, a reparse point at the name is opened itself, and refused.
  const ::DWORD flags = access == Access::kRead
                            ? FILE_ATTRIBUTE_NORMAL
                            : FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  const ::HANDLE file = CreateFileW(wide->c_str(), desired, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == kNativeInvalidHandle) return kInvalidHandleValue;
  ::DWORD refusal = ERROR_SUCCESS;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    refusal = ERROR_ACCESS_DENIED;  // a pipe or a device, as a folder would be
  } else if (access != Access::kRead &&
             (GetFileInformationByHandle(file, &info) == 0 ||
              (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
              !IsTheNameItself(file, *wide))) {
    refusal = ERROR_CANT_ACCESS_FILE;
  }
  if (refusal != ERROR_SUCCESS) {
    ::CloseHandle(file);
    ::SetLastError(refusal);
    return kInvalidHandleValue;
  }
  return reinterpret_cast<HANDLE>(file);
}

bool ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (internal::FaultStrikes(Call::kReadFile)) return false;
  auto* bytes = static_cast<char*>(buffer);
  DWORD done = 0;
  // A pipe hands over what it has; a file gives less only at its end. The
  // system is asked even for no bytes, so that a bad handle is refused.
  do {
    ::DWORD got = 0;
    const bool ok = ::ReadFile(Native(file), bytes + done, std::min(count - done, kMaxChunk), &got,
                               nullptr) != 0;
    if (!ok && ::GetLastError() == ERROR_BROKEN_PIPE) break;  // the writer has gone: the end
    if (!ok) {
      if (bytesRead != nullptr) *bytesRead = done;
      return false;
    }
    if (got == 0) break;
    done += got;
  } while (done < count);
  if (bytesRead != nullptr) *bytesRead = done;
  return true;
}

bool WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* bytesWritten) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (internal::FaultStrikes(Call::kWriteFile)) return false;
  const auto* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  bool ok = true;
  // As with reading, the system is asked even for no bytes.
  do {
    ::DWORD taken = 0;
    const DWORD chunk = std::min(count - done, kMaxChunk);
    ok = ::WriteFile(Native(file), bytes + done, chunk, &taken, nullptr) != 0;
    done += taken;
    // A write that takes nothing without an error has nowhere to put it.
    if (ok && taken == 0 && chunk > 0) {
      ::SetLastError(ERROR_DISK_FULL);
      ok = false;
    }
  } while (ok && done < count);
  if (bytesWritten != nullptr) *bytesWritten = done;
  return ok;
}

bool CloseHandle(HANDLE file) {
  if (internal::FaultStrikes(Call::kCloseHandle)) return false;
  return ::CloseHandle(Native(file)) != 0;
}

bool GetFileSize(HANDLE file, std::int64_t* size) {
  LARGE_INTEGER value{};
  if (GetFileSizeEx(Native(file), &value) == 0) return false;
  *size = value.QuadPart;
  return true;
}

bool GetFilePointer(HANDLE file, std::int64_t* position) {
  LARGE_INTEGER value{};
  if (SetFilePointerEx(Native(file), LARGE_INTEGER{}, &value, FILE_CURRENT) == 0) return false;
  *position = value.QuadPart;
  return true;
}

bool DeleteFile(const std::string& path) {
  if (internal::FaultStrikes(Call::kDeleteFile)) return false;
  // Not DeleteFileW: under Wine it deletes what a Unix link leads to.
  const auto wide = internal::Wide(path);
  return wide && RemoveEntry(*wide);
}

bool CreateDirectory(const std::string& path) {
  if (internal::FaultStrikes(Call::kCreateDirectory)) return false;
  const auto wide = internal::Wide(path);
  return wide && CreateDirectoryW(wide->c_str(), nullptr) != 0;
}

bool SetCurrentDirectory(const std::string& path) {
  if (internal::FaultStrikes(Call::kSetCurrentDirectory)) return false;
  const auto wide = internal::Wide(path);
  return wide && SetCurrentDirectoryW(wide->c_str()) != 0;
}

std::string GetCurrentDirectory() {
  const auto text =
      GrowingText([](::DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); });
  return text ? internal::Utf8(*text) : std::string();
}

std::string GetModuleFileName() {
  // GetModuleFileNameW cuts the name to the buffer and says so with 122.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const ::DWORD length =
        GetModuleFileNameW(nullptr, name.data(), static_cast<::DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return internal::Utf8(name);
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace win
