// File variables: a file bound to a name and opened with a record size;
// block transfers count whole records. None of the operations raises an
// error: a failure leaves its code as the pending I/O result (inout.h).
#pragma once

#include <cstdint>

#include "rtl/pathstring.h"
#include "win/win.h"

namespace rtl {

enum class FileMode {
  kReadOnly,   // read access, others may read too
  kReadWrite,  // read and write access, others may read and write
};

class File {
 public:
  File() = default;
  ~File();  // closes a file that is still open, silently
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Associates the variable with a name; opens nothing (a file still open
  // under the old name is closed silently). A name that was cut to fit a
  // PathString is refused: every operation on it then fails with 206 and
  // touches no file.
  void Assign(const PathString& name);

  // Opens the bound file, which must exist.
  void Reset(std::uint32_t recordSize, FileMode mode = FileMode::kReadWrite);

  // Creates the bound file, or truncates an existing one to zero bytes.
  void Rewrite(std::uint32_t recordSize);

  // Transfers `count` records at the current position. Fewer records read
  // than asked is 100, fewer written is 101; a file that is not open is 103.
  // Returns the number of whole records transferred. With a record size of
  // 0 nothing is moved and every record counts as transferred.
  std::uint32_t BlockRead(void* buffer, std::uint32_t count);
  std::uint32_t BlockWrite(const void* buffer, std::uint32_t count);

  // Closes the file; 103 when it is not open.
  void Close();

  // Bytes between the current position and the end of the file; 0 (and the
  // pending code set) when that cannot be told.
  std::int64_t BytesLeft();

  bool IsOpen() const { return handle_ != win::kInvalidHandleValue; }
  const PathString& Name() const { return name_; }

 private:
  bool Refused();

  PathString name_;
  win::HANDLE handle_ = win::kInvalidHandleValue;
  std::uint32_t recordSize_ = 128;
};

// Deletes a file; false when it failed (GetLastError tells why). A name
// that was cut to fit a PathString is refused with 206.
bool DeleteFile(const PathString& name);
bool CreateDirectory(const PathString& name);
bool SetCurrentDirectory(const PathString& name);

}  // namespace rtl
