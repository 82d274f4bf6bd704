// Stand-in for the Windows calls the setup program makes, on a POSIX host.
//
// Paths are Windows paths ("C:\NAL_TEP\Nal.cfg", "C:", "dat1"); the drive
// table (drives.h) maps each drive letter onto a host directory. Every call
// that fails leaves a Windows error code that GetLastError() returns, mapped
// from errno by ErrorFromErrno() and nowhere else.
#pragma once

#include <cstdint>
#include <string>

namespace win {

using DWORD = std::uint32_t;

// Windows error codes the program can meet.
inline constexpr DWORD kErrorSuccess = 0;
inline constexpr DWORD kErrorFileNotFound = 2;
inline constexpr DWORD kErrorPathNotFound = 3;
inline constexpr DWORD kErrorTooManyOpenFiles = 4;
inline constexpr DWORD kErrorAccessDenied = 5;
inline constexpr DWORD kErrorInvalidHandle = 6;
inline constexpr DWORD kErrorNotReady = 21;
inline constexpr DWORD kErrorGenFailure = 31;
inline constexpr DWORD kErrorSharingViolation = 32;
inline constexpr DWORD kErrorFileExists = 80;
inline constexpr DWORD kErrorDiskFull = 112;
inline constexpr DWORD kErrorAlreadyExists = 183;  // CreateDirectory on an existing name
inline constexpr DWORD kErrorFilenameTooLong = 206;

DWORD GetLastError();
void SetLastError(DWORD code);

// The one errno table. `hostPath` is the path the failed call worked on; for
// ENOENT it tells a missing file (2) from a missing folder on the way (3).
DWORD ErrorFromErrno(int errnoValue, const std::string& hostPath = {});

// File handles.
using HANDLE = int;
inline constexpr HANDLE kInvalidHandleValue = -1;

enum class Access { kRead, kReadWrite };
enum class Creation {
  kCreateAlways,  // create, or truncate an existing file to zero bytes
  kOpenExisting,  // fail with 2 or 3 when the file is missing
};

// Opens or creates a file. Sharing is not modelled: the host does not lock.
// A folder where a file is expected fails with 5, a drive that is not ready
// with 21. Opening an existing file falls back to a case-insensitive match
// of its name in its folder.
HANDLE CreateFile(const std::string& path, Access access, Creation creation);

// Reads up to `count` bytes; fewer arrive only at the end of the file.
bool ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead);

// Writes `count` bytes; on a failure `*bytesWritten` tells how many were taken.
bool WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* bytesWritten);

bool CloseHandle(HANDLE file);

// Size of an open file, and its current position.
bool GetFileSize(HANDLE file, std::int64_t* size);
bool GetFilePointer(HANDLE file, std::int64_t* position);

// Deletes a file (with the same case-insensitive fallback as opening).
bool DeleteFile(const std::string& path);

// Creates one directory level; fails with 3 when its parent is missing and
// with 183 when the name exists already.
bool CreateDirectory(const std::string& path);

// Makes `path` the current directory of its drive and that drive the
// current drive, and changes the process's working directory to it.
// "C:" alone means drive C's own current directory.
bool SetCurrentDirectory(const std::string& path);

// The process's current directory as a Windows path ("C:\", "C:\NAL_TEP").
std::string GetCurrentDirectory();

// The running program's file name as a full Windows path; empty when no
// drive holds it (then GetLastError() is 3).
std::string GetModuleFileName();

}  // namespace win
