#include "rtl/file.h"

#include <algorithm>
#include <limits>

#include "rtl/errors.h"
#include "rtl/inout.h"

namespace rtl {

namespace {

// The most a single ReadFile or WriteFile call moves.
constexpr std::uint64_t kMaxChunk = std::numeric_limits<win::DWORD>::max();

// Leaves the code of the win call that just failed as the pending code. A
// failure must never read as success, even if no code was left behind.
void SetOsFailure() {
  win::DWORD code = win::GetLastError();
  SetInOutRes(code != win::kErrorSuccess ? static_cast<int>(code) : win::kErrorGenFailure);
}

// Closes a handle that may be open, without a word about failure.
void CloseQuietly(win::HANDLE& handle) {
  if (handle == win::kInvalidHandleValue) return;
  win::CloseHandle(handle);
  handle = win::kInvalidHandleValue;
}

}  // namespace

File::~File() { CloseQuietly(handle_); }

bool File::Refused() {
  if (!name_.Truncated()) return false;
  SetInOutRes(win::kErrorFilenameTooLong);
  return true;
}

void File::Assign(const PathString& name) {
  // A file still open under the old name would be lost otherwise.
  CloseQuietly(handle_);
  name_ = name;
}

void File::Reset(std::uint32_t recordSize, FileMode mode) {
  if (Refused()) return;
  // Opening a file that is open starts it afresh.
  CloseQuietly(handle_);
  win::Access access = mode == FileMode::kReadOnly ? win::Access::kRead : win::Access::kReadWrite;
  handle_ = win::CreateFile(name_.Str(), access, win::Creation::kOpenExisting);
  if (!IsOpen()) SetOsFailure();
  recordSize_ = recordSize;
}

void File::Rewrite(std::uint32_t recordSize) {
  if (Refused()) return;
  CloseQuietly(handle_);
  handle_ = win::CreateFile(name_.Str(), win::Access::kReadWrite, win::Creation::kCreateAlways);
  if (!IsOpen()) SetOsFailure();
  recordSize_ = recordSize;
}

std::uint32_t File::BlockRead(void* buffer, std::uint32_t count) {
  if (Refused()) return 0;
  if (!IsOpen()) {
    SetInOutRes(kFileNotOpen);
    return 0;
  }
  if (recordSize_ == 0) return count;  // records of no bytes: nothing to move

  const std::uint64_t wanted = std::uint64_t{count} * recordSize_;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::uint64_t done = 0;
  while (done < wanted) {
    const auto chunk = static_cast<win::DWORD>(std::min(wanted - done, kMaxChunk));
    win::DWORD got = 0;
    if (!win::ReadFile(handle_, bytes + done, chunk, &got)) {
      SetOsFailure();
      break;
    }
    done += got;
    if (got < chunk) {
      SetInOutRes(kReadPastEnd);
      break;
    }
  }
  return static_cast<std::uint32_t>(done / recordSize_);
}

std::uint32_t File::BlockWrite(const void* buffer, std::uint32_t count) {
  if (Refused()) return 0;
  if (!IsOpen()) {
    SetInOutRes(kFileNotOpen);
    return 0;
  }
  if (recordSize_ == 0) return count;

  const std::uint64_t wanted = std::uint64_t{count} * recordSize_;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::uint64_t done = 0;
  while (done < wanted) {
    const auto chunk = static_cast<win::DWORD>(std::min(wanted - done, kMaxChunk));
    win::DWORD taken = 0;
    const bool ok = win::WriteFile(handle_, bytes + done, chunk, &taken);
    done += taken;
    if (!ok) {
      SetOsFailure();
      break;
    }
    if (taken < chunk) {
      SetInOutRes(kDiskWriteShort);
      break;
    }
  }
  return static_cast<std::uint32_t>(done / recordSize_);
}

void File::Close() {
  if (Refused()) return;
  if (!IsOpen()) {
    SetInOutRes(kFileNotOpen);
    return;
  }
  // The handle is given up whatever CloseHandle says.
  const bool ok = win::CloseHandle(handle_);
  handle_ = win::kInvalidHandleValue;
  if (!ok) SetOsFailure();
}

std::int64_t File::BytesLeft() {
  if (Refused()) return 0;
  if (!IsOpen()) {
    SetInOutRes(kFileNotOpen);
    return 0;
  }
  std::int64_t size = 0;
  std::int64_t position = 0;
  if (!win::GetFileSize(handle_, &size) || !win::GetFilePointer(handle_, &position)) {
    SetOsFailure();
    return 0;
  }
  return std::max<std::int64_t>(size - position, 0);
}

bool DeleteFile(const PathString& name) {
  if (name.Truncated()) {
    win::SetLastError(win::kErrorFilenameTooLong);
    return false;
  }
  return win::DeleteFile(name.Str());
}

bool CreateDirectory(const PathString& name) {
  if (name.Truncated()) {
    win::SetLastError(win::kErrorFilenameTooLong);
    return false;
  }
  return win::CreateDirectory(name.Str());
}

bool SetCurrentDirectory(const PathString& name) {
  if (name.Truncated()) {
    win::SetLastError(win::kErrorFilenameTooLong);
    return false;
  }
  return win::SetCurrentDirectory(name.Str());
}

}  // namespace rtl
