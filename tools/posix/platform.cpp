// The tool's system calls on POSIX: durable writes with fsync, the atomic
// replace with rename and an fsync of the directory.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/platform.h"

namespace naltep::platform {
namespace {

// The errno of the last failure; errno itself is overwritten by any call.
thread_local int lastError = 0;

// Call this straight after the failed system call: a close or unlink in between may change errno,
// and LastErrorText() would then give the wrong reason. It returns false so that a caller can
// write "return Fail()".
bool Fail() {
  lastError = errno;
  return false;
}

// An interrupted close counts as done and is not tried again. Linux has released the descriptor by
// then, and a second close could hit a file that another thread has just opened under the same
// number.
int CloseRetrying(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : -1; }

// Reads up to `count` bytes at the current position, or at `offset`.
std::int64_t ReadFrom(int fd, char* data, std::size_t count, std::optional<std::uint64_t> offset) {
  std::size_t done = 0;
  // A single read may give less than was asked for, so the loop goes on until `count` bytes are
  // there or the file ends: 10 bytes that arrive as 4 and 6 come back as 10. A caller can
  // therefore take a short result as the end of the file.
  while (done < count) {
    const ssize_t n =
        offset ? ::pread(fd, data + done, count - done, static_cast<off_t>(*offset + done))
               : ::read(fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // Bytes read before a failure are not reported; the caller sees only -1.
    if (n < 0) {
      Fail();
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace

std::string LastErrorText() { return std::strerror(lastError); }

std::optional<FileStatus> Status(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // A missing name is an answer, not a failure: the default FileStatus says kMissing. Other
    // errors, such as a folder that may not be searched, give nothing.
    if (errno == ENOENT || errno == ENOTDIR) return FileStatus{};
    Fail();
    return std::nullopt;
  }
  if (S_ISREG(info.st_mode)) {
    return FileStatus{FileKind::kFile, static_cast<std::uint64_t>(info.st_size),
                      (info.st_mode & 0111) != 0};
  }
  return FileStatus{S_ISDIR(info.st_mode) ? FileKind::kDirectory : FileKind::kOther, 0};
}

bool NameExists(const std::string& path) {
  struct stat info {};
  // lstat does not follow a link, so a link to nothing exists here while Status() calls it
  // missing.
  return ::lstat(path.c_str(), &info) == 0;
}

std::string AbsolutePath(const std::string& path) {
  // realpath() takes only what exists; the rest is appended as it stands.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (real) return real.get();
  // With "/a" there and "/a/b" missing, "/a/b/c" goes up to "/a", which resolves, and comes back
  // with "b" and "c" joined on again. The climb ends at "/" or, for a relative path, at ".".
  const std::string parent = ParentPath(path);
  const std::string name = FileName(path);
  // These cannot be appended as plain text: ".." after a missing folder would stay in the result
  // and spoil the comparison in IsSameOrInside().
  if (name.empty() || name == "." || name == "..") return {};
  const std::string base = AbsolutePath(parent.empty() ? "." : parent);
  return base.empty() ? std::string() : JoinPath(base, name);
}

std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
  }
  return names;
}

bool MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Status() makes a system call of its own, so the reason mkdir failed is kept and put back
  // before Fail() reads it. A folder that is already there, or that another process made in the
  // meantime, counts as success.
  const int error = errno;
  const auto status = Status(path);
  if (status && status->kind == FileKind::kDirectory) return true;
  errno = error;
  return Fail();
}

Reader::Reader(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail();
  // A failed open gives -1, which is kClosed, so IsOpen() is false without a further test.
  handle_ = fd;
}

std::int64_t Reader::Read(char* data, std::size_t count) {
  return ReadFrom(static_cast<int>(handle_), data, count, std::nullopt);
}

std::int64_t Reader::ReadAt(char* data, std::size_t count, std::uint64_t offset) {
  return ReadFrom(static_cast<int>(handle_), data, count, offset);
}

std::optional<std::uint64_t> Reader::Size() {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) {
    Fail();
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

void Reader::Close() {
  // The handle is marked closed as it is taken, so a second Close(), or the destructor after one,
  // does nothing.
  if (IsOpen()) CloseRetrying(static_cast<int>(std::exchange(handle_, kClosed)));
}

Writer::Writer(const std::string& dir, const std::string& name, bool executable) {
  std::string pattern = JoinPath(dir, "." + name + ".tmp-XXXXXX");
  // mkostemp writes the chosen letters over the X's in `pattern`, so the real name is known only
  // after the call.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    Fail();
    return;
  }
  handle_ = fd;
  path_ = pattern;
  // mkostemp makes the file readable by its owner alone; fchmod sets the final mode whatever the
  // umask. If that fails, the file is removed and the Writer looks as if it had never opened.
  if (::fchmod(fd, executable ? 0755 : 0644) != 0) {
    Fail();
    CloseRetrying(fd);
    handle_ = kClosed;
    ::unlink(pattern.c_str());
    path_.clear();
  }
}

Writer::~Writer() {
  // Only the descriptor goes here. The file stays on disk until the caller renames it or removes
  // it by Path().
  if (IsOpen()) CloseRetrying(static_cast<int>(handle_));
}

bool Writer::WriteAt(const char* data, std::size_t count, std::uint64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pwrite(static_cast<int>(handle_), data, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes also counts as a failure, since the loop would otherwise never end.
    if (n <= 0) return Fail();
    data += n;
    count -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool Writer::Write(const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(static_cast<int>(handle_), data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail();
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Writer::FinishDurably() {
  // The handle is given up first, so the Writer is closed whatever the result, and the destructor
  // does not close the descriptor again.
  const int fd = static_cast<int>(std::exchange(handle_, kClosed));
  if (::fsync(fd) != 0) {
    Fail();
    CloseRetrying(fd);
    return false;
  }
  return CloseRetrying(fd) == 0 || Fail();
}

bool ReplaceDurably(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return Fail();
  // The rename itself lasts only once the directory is on disk.
  const std::string parent = ParentPath(to);
  const int dir = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail();
  // Fail() runs before the close, which could overwrite errno. A false result here means that the
  // new name is in place but may not outlast a crash.
  const bool ok = ::fsync(dir) == 0 || Fail();
  CloseRetrying(dir);
  return ok;
}

void RemoveQuietly(const std::string& path) { ::unlink(path.c_str()); }

void RemoveEmptyFolder(const std::string& path) { ::rmdir(path.c_str()); }

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t interruptedBy = 0;
int guards = 0;
struct sigaction previous[std::size(kInterrupts)];

void NoteInterrupt(int signal) { interruptedBy = signal; }

}  // namespace

InterruptGuard::InterruptGuard() {
  // Guards may nest: only the first installs the handlers, and only the last to go puts the old
  // ones back.
  if (guards++ > 0) return;
  interruptedBy = 0;
  for (std::size_t i = 0; i < std::size(kInterrupts); ++i) {
    sigaction(kInterrupts[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    // No SA_RESTART is set, so a signal can make a blocking call return EINTR. The loops that
    // retry on EINTR carry on, and the work stops where Interrupted() is asked.
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(kInterrupts[i], &action, nullptr);
  }
}

InterruptGuard::~InterruptGuard() {
  if (--guards > 0) return;
  for (std::size_t i = 0; i < std::size(kInterrupts); ++i) {
    sigaction(kInterrupts[i], &previous[i], nullptr);
  }
  // The signal is raised again with its default action, so the parent process sees a program ended
  // by that signal and not a normal exit.
  if (interruptedBy != 0) {
    const int signal = interruptedBy;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
}

bool Interrupted() { return interruptedBy != 0; }

std::string ThisProgram() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
  // readlink neither ends the text with a null nor reports a cut. A result that fills the whole
  // buffer may be cut short, so it counts as unknown.
  return length > 0 && static_cast<std::size_t>(length) < sizeof self
             ? std::string(self, static_cast<std::size_t>(length))
             : std::string();
}

std::vector<std::string> Arguments(int argc, char** argv) {
  // With `argc` 3 this gives argv[1] and argv[2]; with `argc` 0 both ends are equal and the list
  // is empty.
  return {argv + std::min(argc, 1), argv + argc};
}

void Write(std::FILE* stream, const std::string& text) { std::fputs(text.c_str(), stream); }

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

}  // namespace naltep::platform
