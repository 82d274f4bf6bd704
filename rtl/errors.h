// The runtime's errors: the I/O error that a check point raises, and the
// out-of-memory error.
#pragma once

#include <stdexcept>
#include <string>

namespace rtl {

// I/O result codes that the file operations make themselves; every other
// code is the Windows error code of the failed call.
inline constexpr int kReadPastEnd = 100;
inline constexpr int kDiskWriteShort = 101;
inline constexpr int kFileNotOpen = 103;

// The German text of an I/O result code, e.g. "Datei nicht gefunden",
// "I/O-Fehler 103".
std::string InOutErrorText(int code);

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EInOutError : public Exception {
 public:
  explicit EInOutError(int code) : Exception(InOutErrorText(code)), errorCode_(code) {}
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Speicher reicht nicht aus") {}
};

}  // namespace rtl
