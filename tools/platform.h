// What the publisher's tool needs of the system, one file per platform
// (posix/platform.cpp, windows/platform.cpp): what a path names, folders
// made, files read whole or at an offset, new files written durably under
// a temporary name, the atomic replace of a file by another, and the
// running program's own path, its arguments and its console; and how paths
// are taken apart (paths.cpp).
//
// Text is UTF-8 on Windows, where the calls take it as UTF-16, and the
// system's own bytes on POSIX. A failed call leaves its reason for
// LastErrorText().
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace naltep::platform {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
inline constexpr const char* kSeparators = "\\/";
#else
inline constexpr char kSeparator = '/';
inline constexpr const char* kSeparators = "/";
#endif

// `name` inside the folder `dir`.
std::string JoinPath(const std::string& dir, const std::string& name);
// The folder that holds `path`: "/a" for "/a/b", "/" for "/a", "" for "a"
// ("C:\" for "C:\a" on Windows).
std::string ParentPath(const std::string& path);
// The last name of `path`.
std::string FileName(const std::string& path);

enum class FileKind { kMissing, kFile, kDirectory, kOther };

struct FileStatus {
  FileKind kind = FileKind::kMissing;
  std::uint64_t size = 0;   // a file's size
  bool executable = false;  // a file that may be run as a program (POSIX)
};

// What `path` names, following a link; nothing when the system cannot say.
std::optional<FileStatus> Status(const std::string& path);

// Whether anything has the name `path`, a link to nothing included.
bool NameExists(const std::string& path);

// `path` made absolute, with the links of the part of it that exists
// followed (on Windows the system's full path name), so that two names of
// one file compare alike; empty when it cannot be told.
std::string AbsolutePath(const std::string& path);
// Whether the absolute path `inner` is `outer` or lies inside it; on
// Windows regardless of case (paths.cpp).
bool IsSameOrInside(const std::string& inner, const std::string& outer);

// The names in the folder `dir`, "." and ".." aside; none when it cannot be
// read.
std::vector<std::string> FolderNames(const std::string& dir);

// Makes the folder `path`; true when it is a folder afterwards.
bool MakeDirectory(const std::string& path);
// The same, with the folders on its way that are missing (paths.cpp).
bool MakeDirectories(const std::string& path);

// The system's text for the last failure of a call below.
std::string LastErrorText();

// A file open for reading; closed when it goes.
class Reader {
 public:
  Reader() = default;
  explicit Reader(const std::string& path);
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
  Writer(const std::string& dir, const std::string& name, bool executable);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool IsOpen() const { return handle_ != kClosed; }
  const std::string& Path() const { return path_; }

  // Writes all `count` bytes, or fails.
  bool Write(const char* data, std::size_t count);
  // Writes `count` bytes over what was written at `offset`, leaving the
  // position where the next Write goes alone.
  bool WriteAt(const char* data, std::size_t count, std::uint64_t offset);
  // Puts what was written on the disk, then closes the file.
  bool FinishDurably();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::string path_;
};

// Gives `from` the name `to`, replacing a file `to` at once: a reader sees
// either the old file or the new one, never none, and the new name lasts
// once this returns.
bool ReplaceDurably(const std::string& from, const std::string& to);

// Removes a file, quietly.
void RemoveQuietly(const std::string& path);
// Removes a folder if it is empty, quietly.
void RemoveEmptyFolder(const std::string& path);

// While one lives, an interrupt (Ctrl-C), a hang-up or a request to
// terminate does not end the program at once: it is noted (Interrupted()),
// so that the work under way can stop and remove its temporary files. When
// the last one goes after such a signal, the program ends as the signal
// would have ended it. A signal that the program was told to ignore stays
// ignored.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// Whether such a signal came while an InterruptGuard lives.
bool Interrupted();

// The running program's own file; empty when it cannot be told.
std::string ThisProgram();

// The program's arguments after its name, from main's `argc` and `argv`
// (on Windows from the wide command line, which holds every name).
std::vector<std::string> Arguments(int argc, char** argv);

// Writes `text` to `stream` (stdout or stderr) so that a console shows it
// right.
void Write(std::FILE* stream, const std::string& text);

// Whether `stream` (stdout or stderr) is a terminal or a console.
bool IsTerminal(std::FILE* stream);

}  // namespace naltep::platform
