// The Windows calls the setup program makes.
//
// Paths are Windows paths ("C:\NAL_TEP\Nal.cfg", "C:", "dat1") in UTF-8.
// Every call that fails leaves a Windows error code that GetLastError()
// returns. Two implementations: win/windows/ makes the real calls and passes
// Windows' codes on unchanged; win/posix/ stands in for them on a POSIX host,
// with a drive table and an errno table (win/posix/stand_in.h).
#pragma once

#include <cstdint>
#include <string>

// Files that call the Windows API as well include it through
// win/windows/api.h, which keeps its macros off these names.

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
inline constexpr DWORD kErrorCantAccessFile = 1920;  // a link where a file is written

inline constexpr DWORD kErrorInvalidName = 123;  // a path that is no valid UTF-8 (Windows)

DWORD GetLastError();
void SetLastError(DWORD code);

// File handles: a file descriptor on POSIX, the system's handle on Windows.
using HANDLE = std::intptr_t;
inline constexpr HANDLE kInvalidHandleValue = -1;

enum class Access { kRead, kReadWrite };
enum class Creation {
  kCreateAlways,  // a new, empty file replaces whatever stands at the name
  kOpenExisting,  // fail with 2 or 3 when the file is missing
};

// Opens or creates a file, letting others read and write it meanwhile. A
// folder, or anything else that is no regular file (a FIFO, a device),
// where a file is expected fails with 5, at once; a drive that is not ready
// with 21. Opening an existing file finds its name ignoring case, as Windows
// does (the stand-in falls back to such a match in its folder). The stand-in
// does not model sharing: the host does not lock.
//
// No file is ever written through a link at its name (a symbolic link, a
// junction, a hard link): creating removes what stands at the name, the
// link itself and not what it points to, and then makes a new file that
// must not exist yet, so that a link put there in between makes the create
// fail (80) instead of being followed; a name that cannot be freed fails
// with the code of that (1920 for a link that the system shows only as the
// file it leads to, as Wine shows a Unix link to a Windows program).
// Opening a file for reading and writing refuses a symbolic link (on
// Windows any reparse point) at its name with 1920. The folders on the way
// may be links, and a file opened for reading only may be one.
HANDLE CreateFile(const std::string& path, Access access, Creation creation);

// Reads up to `count` bytes; fewer arrive only at the end of the file.
bool ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead);

// Writes `count` bytes; on a failure `*bytesWritten` tells how many were taken.
bool WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* bytesWritten);

bool CloseHandle(HANDLE file);

// Size of an open file, and its current position.
bool GetFileSize(HANDLE file, std::int64_t* size);
bool GetFilePointer(HANDLE file, std::int64_t* position);

// Deletes a file (with the same case-insensitive fallback as opening); a
// link is deleted itself, never what it leads to.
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
