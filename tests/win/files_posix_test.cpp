// File handles on the POSIX stand-in: what the host adds (descriptors,
// pipes, signals, limits), real full and write-protected file systems, the
// fallback to a name in another case, drives whose folder is missing, and
// the errno table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files_helpers.h"
#include "support/scoped_tmpfs.h"
#include "win/drives.h"
#include "win/posix/stand_in.h"

namespace {

using testsupport::HostExists;
using testsupport::ListHostDir;
using testsupport::MakeHostDir;
using testsupport::TempDrive;
using testsupport::WriteHostFile;
using win::Access;
using win::Creation;
using win::DWORD;
using win::HANDLE;
using namespace filestest;

class FilesPosixTest : public ::testing::Test {
 protected:
  TempDrive drive_;
};

TEST_F(FilesPosixTest, HandlesAreNotInheritedByChildPrograms) {
  HANDLE file = win::CreateFile("C:\\a", Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(file, win::kInvalidHandleValue);
  EXPECT_TRUE(fcntl(file, F_GETFD) & FD_CLOEXEC);
  win::CloseHandle(file);
}

TEST_F(FilesPosixTest, ReadFileWaitsForEveryByteOfAPipe) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::thread writer([&] {
    ASSERT_EQ(write(ends[1], "abc", 3), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(ends[1], "defg", 4), 4);
    close(ends[1]);
  });
  char buffer[16];
  DWORD read = 0;
  EXPECT_TRUE(win::ReadFile(ends[0], buffer, 6, &read));
  EXPECT_EQ(std::string(buffer, read), "abcdef");
  EXPECT_TRUE(win::ReadFile(ends[0], buffer, sizeof buffer, &read));
  EXPECT_EQ(std::string(buffer, read), "g");
  writer.join();
  close(ends[0]);
}

// A signal that arrives while a read or write waits must not end it early
// (the handler is installed without SA_RESTART, so the host call returns
// EINTR). Each case fills or empties a pipe so that the call has to wait.
TEST_F(FilesPosixTest, ASignalDoesNotCutAReadOrWriteShort) {
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};
  struct sigaction saved {};
  ASSERT_EQ(sigaction(SIGUSR1, &quiet, &saved), 0);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // A pipe filled to the brim, so that the next write waits at its first byte.
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::vector<char> block(4096, 'f');
  std::size_t filled = 0;
  for (ssize_t n; (n = write(ends[1], block.data(), block.size())) > 0;) filled += n;
  fcntl(ends[1], F_SETFL, 0);

  DWORD written = 0;
  bool wrote = false;
  std::thread writer([&] { wrote = win::WriteFile(ends[1], "tail", 4, &written); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pthread_kill(writer.native_handle(), SIGUSR1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<char> drained(filled);
  for (std::size_t got = 0; got < drained.size();) {
    const ssize_t n = read(ends[0], drained.data() + got, drained.size() - got);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  writer.join();
  EXPECT_TRUE(wrote);
  ASSERT_EQ(written, 4u);
  char tail[4];
  ASSERT_EQ(read(ends[0], tail, sizeof tail), 4);
  EXPECT_EQ(std::string(tail, sizeof tail), "tail");

  // Now an empty pipe, so that the read waits at its first byte.
  char buffer[6];
  DWORD read = 0;
  bool readOk = false;
  std::thread reader([&] { readOk = win::ReadFile(ends[0], buffer, sizeof buffer, &read); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pthread_kill(reader.native_handle(), SIGUSR1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(write(ends[1], "abcdef", 6), 6);
  reader.join();
  EXPECT_TRUE(readOk);
  EXPECT_EQ(std::string(buffer, read), "abcdef");

  close(ends[0]);
  close(ends[1]);
  sigaction(SIGUSR1, &saved, nullptr);
}

TEST_F(FilesPosixTest, TooManyOpenFilesIs4) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // With the limit at the lowest free descriptor, no file can open.
  const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  win::SetLastError(0);
  const HANDLE file = win::CreateFile("C:\\a", Access::kReadWrite, Creation::kCreateAlways);
  const DWORD code = win::GetLastError();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

  EXPECT_FALSE(Opened(file));
  EXPECT_EQ(code, win::kErrorTooManyOpenFiles);
}

// /dev/full, opened by the test itself: the program opens no device.
TEST_F(FilesPosixTest, DevFullIsAFullDisk) {
  const HANDLE full = open("/dev/full", O_RDWR | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "this machine has no /dev/full";
  DWORD written = 99;
  EXPECT_FALSE(win::WriteFile(full, "abc", 3, &written));
  EXPECT_EQ(win::GetLastError(), win::kErrorDiskFull);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(win::CloseHandle(full));
}

// Whatever stands at the name of a file that is created goes, and is never
// written through: a link to a file outside, a dangling link, a hard link,
// a FIFO. What lies outside the folder stays byte for byte as it was.
TEST_F(FilesPosixTest, CreatingReplacesWhatStandsAtTheNameWithoutFollowingIt) {
  namespace fs = std::filesystem;
  const std::string outside = drive_.Host("outside");
  MakeHostDir(outside);
  MakeHostDir(drive_.Host("NAL_TEP"));
  WriteHostFile(outside + "/victim", "precious");
  const struct {
    const char* what;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"a symbolic link to a file outside",
       [&](const std::string& at) { fs::create_symlink(outside + "/victim", at); }},
      {"a dangling symbolic link",
       [&](const std::string& at) { fs::create_symlink(outside + "/new", at); }},
      {"a hard link to a file outside",
       [&](const std::string& at) { fs::create_hard_link(outside + "/victim", at); }},
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = drive_.Host("NAL_TEP/Nal.cfg");
    c.plant(at);
    const HANDLE file = win::CreateFile(drive_.Win("NAL_TEP\\Nal.cfg"), Access::kReadWrite,
                                        Creation::kCreateAlways);
    ASSERT_NE(file, win::kInvalidHandleValue) << win::GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(win::WriteFile(file, "entry", 5, &written));
    EXPECT_TRUE(win::CloseHandle(file));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
    EXPECT_EQ(ReadText(at), "entry");
    EXPECT_EQ(ReadText(outside + "/victim"), "precious");
    EXPECT_EQ(fs::hard_link_count(outside + "/victim"), 1u);
    EXPECT_EQ(ListHostDir(outside), std::vector<std::string>{"victim"});
    fs::remove(at);
  }
  // A folder on the way that is a link is the user's own choice.
  fs::create_directory_symlink(outside, drive_.Host("chosen"));
  const HANDLE file =
      win::CreateFile(drive_.Win("chosen\\Nal.cfg"), Access::kReadWrite, Creation::kCreateAlways);
  EXPECT_TRUE(Opened(file)) << win::GetLastError();
  EXPECT_TRUE(HostExists(outside + "/Nal.cfg"));
}

// Opening refuses at once what is no regular file (a program waiting on a
// FIFO would hang), and for reading and writing a symbolic link at the
// name; for reading only, a link to a file is followed.
TEST_F(FilesPosixTest, OpeningRefusesWhatIsNoFileAndWritableLinks) {
  namespace fs = std::filesystem;
  WriteHostFile(drive_.Host("file"), "data");
  fs::create_symlink(drive_.Host("file"), drive_.Host("link"));
  ASSERT_EQ(mkfifo(drive_.Host("fifo").c_str(), 0666), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = drive_.Host("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  win::SetDriveTable({{'C', drive_.Root()}, {'X', "/dev"}});

  const struct {
    const char* what;
    std::string path;
    Access access;
    DWORD code;  // 0: opens
  } cases[] = {
      {"a FIFO for reading", drive_.Win("fifo"), Access::kRead, win::kErrorAccessDenied},
      {"a FIFO for writing", drive_.Win("fifo"), Access::kReadWrite, win::kErrorAccessDenied},
      {"a socket", drive_.Win("socket"), Access::kRead, win::kErrorAccessDenied},
      {"a device", "X:\\null", Access::kRead, win::kErrorAccessDenied},
      {"a link for writing", drive_.Win("link"), Access::kReadWrite, win::kErrorCantAccessFile},
      {"a link for reading", drive_.Win("link"), Access::kRead, 0},
      {"a file for writing", drive_.Win("file"), Access::kReadWrite, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::SetLastError(0);
    const HANDLE file = win::CreateFile(c.path, c.access, Creation::kOpenExisting);
    if (c.code == 0) {
      ASSERT_NE(file, win::kInvalidHandleValue) << win::GetLastError();
      // Reads wait for their bytes again.
      EXPECT_EQ(fcntl(file, F_GETFL) & O_NONBLOCK, 0);
      EXPECT_EQ(ReadAll(file), "data");
      win::CloseHandle(file);
    } else {
      EXPECT_FALSE(Opened(file));
      EXPECT_EQ(win::GetLastError(), c.code);
    }
  }
  close(listener);
  EXPECT_EQ(ReadText(drive_.Host("file")), "data");
}

TEST_F(FilesPosixTest, AFullFileSystemTakesWhatFitsThenFailsWith112) {
  testsupport::ScopedTmpfs small(drive_.Host("small"), 64);
  if (!small.mounted()) GTEST_SKIP() << small.why();

  HANDLE file = win::CreateFile("C:\\small\\big", Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(file, win::kInvalidHandleValue);
  const std::vector<char> bytes(std::size_t{256} * 1024, 'x');
  DWORD written = 0;
  EXPECT_FALSE(win::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written));
  EXPECT_EQ(win::GetLastError(), win::kErrorDiskFull);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, bytes.size());
  // What the call reports as taken is exactly what the file holds.
  EXPECT_EQ(Size(file), static_cast<std::int64_t>(written));
  EXPECT_EQ(Position(file), static_cast<std::int64_t>(written));
  EXPECT_TRUE(win::CloseHandle(file));
}

TEST_F(FilesPosixTest, AWriteProtectedMediumRefusesWritingWith5) {
  testsupport::ScopedTmpfs medium(drive_.Host("medium"), 64);
  if (!medium.mounted()) GTEST_SKIP() << medium.why();
  WriteHostFile(drive_.Host("medium/NALTEP"), "package");
  MakeHostDir(drive_.Host("medium/dir"));
  if (!medium.RemountReadOnly()) GTEST_SKIP() << medium.why();

  const struct {
    const char* what;
    std::function<bool()> call;
  } cases[] = {
      {"open for writing",
       [] {
         return Opened(
             win::CreateFile("C:\\medium\\NALTEP", Access::kReadWrite, Creation::kOpenExisting));
       }},
      {"create",
       [] {
         return Opened(
             win::CreateFile("C:\\medium\\new", Access::kReadWrite, Creation::kCreateAlways));
       }},
      {"delete", [] { return win::DeleteFile("C:\\medium\\NALTEP"); }},
      {"create a folder", [] { return win::CreateDirectory("C:\\medium\\new"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(win::GetLastError(), win::kErrorAccessDenied);
  }
  // Reading still works.
  HANDLE in = win::CreateFile("C:\\medium\\naltep", Access::kRead, Creation::kOpenExisting);
  ASSERT_NE(in, win::kInvalidHandleValue);
  EXPECT_EQ(ReadAll(in), "package");
  win::CloseHandle(in);
}

TEST_F(FilesPosixTest, OpenAndDeleteFallBackToANameThatDiffersOnlyInCase) {
  MakeHostDir(drive_.Host("cd"));
  WriteHostFile(drive_.Host("cd/NALTEP"), "upper");
  WriteHostFile(drive_.Host("cd/Nal.cfg"), "config");
  WriteHostFile(drive_.Host("both"), "lower");
  WriteHostFile(drive_.Host("BOTH"), "upper");
  WriteHostFile(drive_.Host("Both"), "mixed");

  const struct {
    const char* path;
    const char* expected;  // contents read, nullptr when the open fails with 2
  } opens[] = {
      {"C:\\cd\\naltep", "upper"},   {"C:\\cd\\NAL.CFG", "config"},
      {"C:\\cd\\Nal.cfg", "config"}, {"C:\\both", "lower"},  // the exact name wins
      {"C:\\BOTH", "upper"},         {"C:\\bOTH", "upper"},  // else the first in byte order
      {"C:\\cd\\naltep2", nullptr},
  };
  for (const auto& c : opens) {
    SCOPED_TRACE(c.path);
    HANDLE file = win::CreateFile(c.path, Access::kRead, Creation::kOpenExisting);
    if (c.expected == nullptr) {
      EXPECT_EQ(file, win::kInvalidHandleValue);
      EXPECT_EQ(win::GetLastError(), win::kErrorFileNotFound);
      continue;
    }
    ASSERT_NE(file, win::kInvalidHandleValue);
    EXPECT_EQ(ReadAll(file), c.expected);
    win::CloseHandle(file);
  }

  // Creating keeps the name as given, beside the other-case file.
  HANDLE created = win::CreateFile("C:\\cd\\naltep", Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(created, win::kInvalidHandleValue);
  win::CloseHandle(created);
  EXPECT_EQ(testsupport::ListHostDir(drive_.Host("cd")),
            (std::vector<std::string>{"NALTEP", "Nal.cfg", "naltep"}));
  EXPECT_EQ(ReadText(drive_.Host("cd/NALTEP")), "upper");

  // Deleting: the exact name first, then another case.
  ASSERT_TRUE(win::DeleteFile("C:\\cd\\naltep"));
  EXPECT_EQ(testsupport::ListHostDir(drive_.Host("cd")),
            (std::vector<std::string>{"NALTEP", "Nal.cfg"}));
  ASSERT_TRUE(win::DeleteFile("C:\\cd\\naltep"));
  ASSERT_TRUE(win::DeleteFile("c:\\CD\\..\\cd\\nal.CFG"));
  EXPECT_TRUE(testsupport::ListHostDir(drive_.Host("cd")).empty());
  EXPECT_FALSE(win::DeleteFile("C:\\cd\\naltep"));
  EXPECT_EQ(win::GetLastError(), win::kErrorFileNotFound);
}

TEST_F(FilesPosixTest, ADriveWithoutItsFolderIsNotReady) {
  const std::string gone = drive_.AddDrive('D', "gone", /*create=*/false);
  WriteHostFile(drive_.Host("afile"), "x");
  drive_.AddDrive('F', "afile", /*create=*/false);  // a file is no drive either

  const struct {
    const char* what;
    std::function<bool()> call;
  } cases[] = {
      {"open",
       [] { return Opened(win::CreateFile("D:\\a", Access::kRead, Creation::kOpenExisting)); }},
      {"create",
       [] { return Opened(win::CreateFile("d:a", Access::kReadWrite, Creation::kCreateAlways)); }},
      {"delete", [] { return win::DeleteFile("D:\\a"); }},
      {"create a folder", [] { return win::CreateDirectory("D:\\a"); }},
      {"change to the drive", [] { return win::SetCurrentDirectory("D:"); }},
      {"change to its root", [] { return win::SetCurrentDirectory("D:\\"); }},
      {"ask the drive", [] { return win::DriveReady('d'); }},
      {"ask a drive that is a file", [] { return win::DriveReady('F'); }},
      {"create on a drive that is a file",
       [] {
         return Opened(win::CreateFile("F:\\a", Access::kReadWrite, Creation::kCreateAlways));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(win::GetLastError(), win::kErrorNotReady);
  }
  EXPECT_EQ(win::GetCurrentDirectory(), "C:\\");
  EXPECT_FALSE(HostExists(gone));

  // A letter not in the table is no drive at all.
  EXPECT_FALSE(win::DriveReady('Q'));
  EXPECT_EQ(win::GetLastError(), win::kErrorPathNotFound);

  // The medium arrives.
  MakeHostDir(gone);
  EXPECT_TRUE(win::DriveReady('D'));
  EXPECT_TRUE(win::SetCurrentDirectory("D:"));
  EXPECT_TRUE(win::CreateDirectory("D:\\a"));
}

// Errors that no real fault here can produce; the numbers are what the
// runtime layer and its error texts rely on.
TEST(FilesPosixErrnoTest, ErrnosWithoutARealFaultHere) {
  const struct {
    int errnoValue;
    DWORD code;
  } cases[] = {
      {EIO, win::kErrorNotReady},
      {ENOMEDIUM, win::kErrorNotReady},
      {EAGAIN, win::kErrorSharingViolation},
      {EDQUOT, win::kErrorDiskFull},
      {EPERM, win::kErrorAccessDenied},
      {ENFILE, win::kErrorTooManyOpenFiles},
      {EEXIST, win::kErrorFileExists},
      {EXDEV, win::kErrorGenFailure},
      {ENOENT, win::kErrorFileNotFound},  // no path given: the file is missing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errnoValue);
    EXPECT_EQ(win::ErrorFromErrno(c.errnoValue), c.code);
  }
}

}  // namespace
