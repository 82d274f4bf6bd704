// What the publisher's tool needs of the system, one file per platform
// (posix/platform.cpp, windows/platform.cpp): files read whole or at an
// offset, new files written durably under a temporary name, the atomic
// replace of a file by another, and the running program's own path.
//
// A failed call leaves its reason for LastErrorText().
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace naltep::platform {

// The system's text for the last failure of a call below.
std::string LastErrorText();

// A file open for reading; closed when it goes.
class Reader {
 public:
  Reader() = default;
  explicit Reader(const std::filesystem::path& path);
  ~Reader() { Close(); }
  Reader(Reader&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
  Reader& operator=(Reader&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
  }

  bool IsOpen() const { return handle_ != kClosed; }

  // Up to `count` bytes from the current position, fewer only at the end;
  // -1 on a failure.
  std::int64_t Read(char* data, std::size_t count);
  // The same at `offset`, leaving the current position alone.
  std::int64_t ReadAt(char* data, std::size_t count, std::uint64_t offset);
  // The file's size now.
  std::optional<std::uint64_t> Size();
  void Close();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
};

// A new file with a name of its own, made for writing. The caller renames
// or removes it; closed when it goes.
class Writer {
 public:
  // Creates "<dir>/.<name>.tmp-XXXXXX"; `executable` makes it a program
  // where the system knows that.
  Writer(const std::filesystem::path& dir, const std::string& name, bool executable);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool IsOpen() const { return handle_ != kClosed; }
  const std::filesystem::path& Path() const { return path_; }

  // Writes all `count` bytes, or fails.
  bool Write(const char* data, std::size_t count);
  // Puts what was written on the disk, then closes the file.
  bool FinishDurably();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::filesystem::path path_;
};

// Gives `from` the name `to`, replacing a file `to` at once: a reader sees
// either the old file or the new one, never none, and the new name lasts
// once this returns.
bool ReplaceDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file, quietly.
void RemoveQuietly(const std::filesystem::path& path);

// The running program's own file; empty when it cannot be told.
std::filesystem::path ThisProgram();

}  // namespace naltep::platform
