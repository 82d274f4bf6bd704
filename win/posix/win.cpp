// File handles, deletion, directory creation, the program's file name and
// the Windows error codes, standing in on POSIX calls. A HANDLE is a file
// descriptor.
#include "win/win.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "win/drives.h"
#include "win/faults.h"
#include "win/posix/internal.h"
#include "win/posix/stand_in.h"

namespace win {
namespace {

// As on Windows, every thread has its own last error.
thread_local DWORD lastError = kErrorSuccess;

bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

HANDLE FailHandle(DWORD code) {
  SetLastError(code);
  return kInvalidHandleValue;
}

// The folder that holds `hostPath` ("/a/b" -> "/a", "/a" -> "/", "a" -> ".").
std::string HostParent(std::string hostPath) {
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.pop_back();
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// The host path of an entry in the folder of `hostPath` whose name equals
// its last name ignoring ASCII case, as the original platform would find it
// ("NALTEP" for "naltep"). Of several such entries the one first in byte
// order, so that the choice does not depend on the directory's order.
std::optional<std::string> MatchIgnoringCase(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos || slash + 1 == hostPath.size()) return std::nullopt;
  const std::string folder = HostParent(hostPath);
  const std::string wanted = hostPath.substr(slash + 1);

  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir)) {
    if (EqualIgnoringAsciiCase(entry->d_name, wanted)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return std::nullopt;
  const std::string& name = *std::min_element(matches.begin(), matches.end());
  return folder == "/" ? "/" + name : folder + "/" + name;
}

int OpenRetrying(const std::string& hostPath, int flags) {
  int fd;
  do {
    fd = open(hostPath.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The errno that writing on `file` would meet before any byte moves, or 0.
// Windows refuses a write on a handle opened for reading as access denied;
// the host would say EBADF, as for a handle that is not open at all.
int WriteRefusal(HANDLE file) {
  const int flags = fcntl(file, F_GETFL);
  if (flags < 0) return errno;
  return (flags & O_ACCMODE) == O_RDONLY ? EACCES : 0;
}

// Creates the file `hostPath` afresh: whatever stands at the name is removed
// first, and the new file is made exclusively, so that a link there (or one
// put there in between) is never followed and the create fails instead.
HANDLE CreateReplacing(const std::string& hostPath) {
  const int removeError = unlink(hostPath.c_str()) == 0 ? 0 : errno;
  const int fd = OpenRetrying(hostPath, O_CLOEXEC | O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd >= 0) return fd;
  int error = errno;
  // A name that could not be freed says why better than "it exists".
  if (error == EEXIST && removeError != 0 && removeError != ENOENT) error = removeError;
  return FailHandle(ErrorFromErrno(error, hostPath));
}

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

DWORD ErrorFromErrno(int errnoValue, const std::string& hostPath) {
  switch (errnoValue) {
    case ENOENT:
      if (!hostPath.empty() && !internal::IsHostDirectory(HostParent(hostPath))) {
        return kErrorPathNotFound;
      }
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case EAGAIN:
      return kErrorSharingViolation;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case EIO:
    case ENOMEDIUM:
      return kErrorNotReady;
    case EEXIST:
      return kErrorFileExists;
    case ENAMETOOLONG:
      return kErrorFilenameTooLong;
    default:
      return kErrorGenFailure;
  }
}

HANDLE CreateFile(const std::string& path, Access access, Creation creation) {
  if (internal::FaultStrikes(Call::kCreateFile)) return kInvalidHandleValue;
  const auto hostPath = internal::HostPathForCall(path);
  if (!hostPath) return kInvalidHandleValue;
  if (creation == Creation::kCreateAlways) return CreateReplacing(*hostPath);

  // Not blocking, so that a FIFO or a device at the name is refused below
  // instead of keeping the program waiting in open().
  int flags = O_CLOEXEC | O_NONBLOCK | (access == Access::kRead ? O_RDONLY : O_RDWR);
  if (access == Access::kReadWrite) flags |= O_NOFOLLOW;
  int fd = OpenRetrying(*hostPath, flags);
  int error = errno;
  if (fd < 0 && error == ENOENT) {
    if (const auto match = MatchIgnoringCase(*hostPath)) {
      fd = OpenRetrying(*match, flags);
      error = errno;
    }
  }
  if (fd < 0 && error == ELOOP && access == Access::kReadWrite) {
    return FailHandle(kErrorCantAccessFile);  // a link at the name
  }
  // A socket cannot be opened at all: it is no file either.
  if (fd < 0 && error == ENXIO) return FailHandle(kErrorAccessDenied);
  if (fd < 0) return FailHandle(ErrorFromErrno(error, *hostPath));

  // Linux opens a directory for reading; Windows refuses it as a file, and
  // anything else that is no regular file as well.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return FailHandle(kErrorAccessDenied);
  }
  return fd;
}

bool ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (internal::FaultStrikes(Call::kReadFile)) return false;
  if (fcntl(file, F_GETFD) < 0) return Fail(ErrorFromErrno(errno));

  auto* bytes = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < count) {
    const ssize_t n = read(file, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      if (bytesRead != nullptr) *bytesRead = done;
      return Fail(ErrorFromErrno(error));
    }
    if (n == 0) break;  // end of file
    done += static_cast<DWORD>(n);
  }
  if (bytesRead != nullptr) *bytesRead = done;
  return true;
}

bool WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* bytesWritten) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (internal::FaultStrikes(Call::kWriteFile)) return false;
  if (const int refusal = WriteRefusal(file)) return Fail(ErrorFromErrno(refusal));

  const auto* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < count) {
    const ssize_t n = write(file, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without an error has nowhere to put it.
      const int error = n < 0 ? errno : ENOSPC;
      if (bytesWritten != nullptr) *bytesWritten = done;
      return Fail(ErrorFromErrno(error));
    }
    done += static_cast<DWORD>(n);
  }
  if (bytesWritten != nullptr) *bytesWritten = done;
  return true;
}

bool CloseHandle(HANDLE file) {
  if (internal::FaultStrikes(Call::kCloseHandle)) return false;
  // On Linux the descriptor is gone even when close() reports EINTR, so
  // that is no failure and must not be retried.
  if (close(file) != 0 && errno != EINTR) return Fail(ErrorFromErrno(errno));
  return true;
}

bool GetFileSize(HANDLE file, std::int64_t* size) {
  struct stat info {};
  if (fstat(file, &info) != 0) return Fail(ErrorFromErrno(errno));
  *size = info.st_size;
  return true;
}

bool GetFilePointer(HANDLE file, std::int64_t* position) {
  const off_t offset = lseek(file, 0, SEEK_CUR);
  if (offset < 0) return Fail(ErrorFromErrno(errno));
  *position = offset;
  return true;
}

bool DeleteFile(const std::string& path) {
  if (internal::FaultStrikes(Call::kDeleteFile)) return false;
  const auto hostPath = internal::HostPathForCall(path);
  if (!hostPath) return false;

  // unlink() refuses a directory with EISDIR, which is Windows' 5 as well.
  if (unlink(hostPath->c_str()) == 0) return true;
  int error = errno;
  if (error == ENOENT) {
    if (const auto match = MatchIgnoringCase(*hostPath)) {
      if (unlink(match->c_str()) == 0) return true;
      error = errno;
    }
  }
  return Fail(ErrorFromErrno(error, *hostPath));
}

bool CreateDirectory(const std::string& path) {
  if (internal::FaultStrikes(Call::kCreateDirectory)) return false;
  const auto hostPath = internal::HostPathForCall(path);
  if (!hostPath) return false;

  if (mkdir(hostPath->c_str(), 0777) == 0) return true;
  // Windows reports any existing entry of that name here as "already
  // exists", where opening a file would say "file exists".
  if (errno == EEXIST) return Fail(kErrorAlreadyExists);
  return Fail(ErrorFromErrno(errno, *hostPath));
}

std::string GetModuleFileName() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    SetLastError(ErrorFromErrno(error.value()));
    return {};
  }
  const auto windowsPath = ToWindowsPath(program.string());
  if (!windowsPath) {
    SetLastError(kErrorPathNotFound);
    return {};
  }
  return *windowsPath;
}

}  // namespace win
