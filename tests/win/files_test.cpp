// File handles, deletion and directory creation on real files, and the
// Windows error codes that real failures of the host produce.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_tmpfs.h"
#include "support/tempdrive.h"
#include "win/drives.h"
#include "win/win.h"

namespace {

using testsupport::HostExists;
using testsupport::MakeHostDir;
using testsupport::ReadHostFile;
using testsupport::TempDrive;
using testsupport::WriteHostFile;
using win::Access;
using win::Creation;
using win::DWORD;
using win::HANDLE;

std::string ReadText(const std::string& hostPath) {
  const auto bytes = ReadHostFile(hostPath);
  return {bytes.begin(), bytes.end()};
}

// Reads a whole open file from its current position.
std::string ReadAll(HANDLE file) {
  std::string text(256, '\0');
  DWORD read = 0;
  EXPECT_TRUE(win::ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read));
  text.resize(read);
  return text;
}

std::int64_t Position(HANDLE file) {
  std::int64_t position = -1;
  EXPECT_TRUE(win::GetFilePointer(file, &position));
  return position;
}

std::int64_t Size(HANDLE file) {
  std::int64_t size = -1;
  EXPECT_TRUE(win::GetFileSize(file, &size));
  return size;
}

// A call that should fail, as a bool; an opened handle counts as success
// and is closed again.
bool Opened(HANDLE file) {
  if (file == win::kInvalidHandleValue) return false;
  win::CloseHandle(file);
  return true;
}

class FilesTest : public ::testing::Test {
 protected:
  TempDrive drive_;
};

TEST_F(FilesTest, WrittenBytesReadBackWithSizeAndPosition) {
  HANDLE out = win::CreateFile("C:\\Nal.cfg", Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(out, win::kInvalidHandleValue);
  DWORD written = 0;
  ASSERT_TRUE(win::WriteFile(out, "0123456789", 10, &written));
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(Position(out), 10);
  EXPECT_EQ(Size(out), 10);
  ASSERT_TRUE(win::CloseHandle(out));
  EXPECT_EQ(ReadText(drive_.Host("Nal.cfg")), "0123456789");

  HANDLE in = win::CreateFile("c:/nal.cfg", Access::kRead, Creation::kOpenExisting);
  ASSERT_NE(in, win::kInvalidHandleValue);
  char head[4];
  DWORD read = 0;
  ASSERT_TRUE(win::ReadFile(in, head, sizeof head, &read));
  EXPECT_EQ(std::string(head, read), "0123");
  EXPECT_EQ(Position(in), 4);
  // Fewer bytes than asked only at the end of the file, then none.
  EXPECT_EQ(ReadAll(in), "456789");
  EXPECT_EQ(ReadAll(in), "");
  ASSERT_TRUE(win::CloseHandle(in));

  // Creating again truncates.
  HANDLE again = win::CreateFile("C:\\Nal.cfg", Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(again, win::kInvalidHandleValue);
  EXPECT_EQ(Size(again), 0);
  win::CloseHandle(again);
  EXPECT_EQ(ReadText(drive_.Host("Nal.cfg")), "");
}

TEST_F(FilesTest, HandlesAreNotInheritedByChildPrograms) {
  HANDLE file = win::CreateFile("C:\\a", Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(file, win::kInvalidHandleValue);
  EXPECT_TRUE(fcntl(file, F_GETFD) & FD_CLOEXEC);
  win::CloseHandle(file);
}

TEST_F(FilesTest, ReadFileWaitsForEveryByteOfAPipe) {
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
TEST_F(FilesTest, ASignalDoesNotCutAReadOrWriteShort) {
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

// Real failures of the host, one per row, and the code each leaves.
TEST_F(FilesTest, RealFailuresLeaveTheirWindowsCodes) {
  MakeHostDir(drive_.Host("dir"));
  WriteHostFile(drive_.Host("plain"), "x");
  const std::string longName(300, 'n');
  const struct {
    const char* what;
    std::function<bool()> call;
    DWORD code;
  } cases[] = {
      {"open a missing file",
       [] {
         return Opened(win::CreateFile("C:\\missing", Access::kRead, Creation::kOpenExisting));
       },
       win::kErrorFileNotFound},
      {"open in a missing folder",
       [] {
         return Opened(win::CreateFile("C:\\nope\\a", Access::kRead, Creation::kOpenExisting));
       },
       win::kErrorPathNotFound},
      {"create in a missing folder",
       [] {
         return Opened(win::CreateFile("C:\\nope\\a", Access::kReadWrite, Creation::kCreateAlways));
       },
       win::kErrorPathNotFound},
      {"create below a file standing where a folder should be",
       [] {
         return Opened(
             win::CreateFile("C:\\plain\\a", Access::kReadWrite, Creation::kCreateAlways));
       },
       win::kErrorPathNotFound},
      {"open a folder for reading",
       [] { return Opened(win::CreateFile("C:\\dir", Access::kRead, Creation::kOpenExisting)); },
       win::kErrorAccessDenied},
      {"create over a folder",
       [] {
         return Opened(win::CreateFile("C:\\dir", Access::kReadWrite, Creation::kCreateAlways));
       },
       win::kErrorAccessDenied},
      {"create with a name too long",
       [&] {
         return Opened(
             win::CreateFile("C:\\" + longName, Access::kReadWrite, Creation::kCreateAlways));
       },
       win::kErrorFilenameTooLong},
      {"open on a drive not in the table",
       [] { return Opened(win::CreateFile("Q:\\a", Access::kRead, Creation::kOpenExisting)); },
       win::kErrorPathNotFound},
      {"delete a missing file", [] { return win::DeleteFile("C:\\missing"); },
       win::kErrorFileNotFound},
      {"delete in a missing folder", [] { return win::DeleteFile("C:\\nope\\a"); },
       win::kErrorPathNotFound},
      {"delete a folder", [] { return win::DeleteFile("C:\\dir"); }, win::kErrorAccessDenied},
      {"create a folder below a missing one", [] { return win::CreateDirectory("C:\\nope\\a"); },
       win::kErrorPathNotFound},
      {"create a folder below a file", [] { return win::CreateDirectory("C:\\plain\\a"); },
       win::kErrorPathNotFound},
      {"create a folder that exists", [] { return win::CreateDirectory("C:\\dir"); },
       win::kErrorAlreadyExists},
      {"create a folder where a file is", [] { return win::CreateDirectory("C:\\plain"); },
       win::kErrorAlreadyExists},
      {"create a folder on a drive not in the table", [] { return win::CreateDirectory("Q:\\a"); },
       win::kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(win::GetLastError(), c.code);
  }
  // Nothing of that left a trace.
  EXPECT_EQ(testsupport::ListHostDir(drive_.Root()), (std::vector<std::string>{"dir", "plain"}));
  EXPECT_TRUE(testsupport::ListHostDir(drive_.Host("dir")).empty());
}

TEST_F(FilesTest, HandleMisuseIsRefused) {
  HANDLE reader = win::CreateFile("C:\\a", Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(reader, win::kInvalidHandleValue);
  win::CloseHandle(reader);
  reader = win::CreateFile("C:\\a", Access::kRead, Creation::kOpenExisting);
  ASSERT_NE(reader, win::kInvalidHandleValue);

  DWORD written = 99;
  EXPECT_FALSE(win::WriteFile(reader, "x", 1, &written));
  EXPECT_EQ(win::GetLastError(), win::kErrorAccessDenied);
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(win::CloseHandle(reader));

  // The handle is closed now.
  char byte;
  DWORD read = 99;
  const struct {
    const char* what;
    std::function<bool()> call;
  } cases[] = {
      {"read", [&] { return win::ReadFile(reader, &byte, 1, &read); }},
      {"read nothing", [&] { return win::ReadFile(reader, &byte, 0, &read); }},
      {"write", [&] { return win::WriteFile(reader, "x", 1, &written); }},
      {"write nothing", [&] { return win::WriteFile(reader, "x", 0, &written); }},
      {"size",
       [&] {
         std::int64_t size;
         return win::GetFileSize(reader, &size);
       }},
      {"position",
       [&] {
         std::int64_t position;
         return win::GetFilePointer(reader, &position);
       }},
      {"close", [&] { return win::CloseHandle(reader); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(win::GetLastError(), win::kErrorInvalidHandle);
  }
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(written, 0u);
}

TEST_F(FilesTest, TooManyOpenFilesIs4) {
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

TEST_F(FilesTest, DevFullIsAFullDisk) {
  win::SetDriveTable({{'C', drive_.Root()}, {'X', "/dev"}});
  HANDLE full = win::CreateFile("X:\\full", Access::kReadWrite, Creation::kOpenExisting);
  ASSERT_NE(full, win::kInvalidHandleValue) << win::GetLastError();
  DWORD written = 99;
  EXPECT_FALSE(win::WriteFile(full, "abc", 3, &written));
  EXPECT_EQ(win::GetLastError(), win::kErrorDiskFull);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(win::CloseHandle(full));
}

TEST_F(FilesTest, AFullFileSystemTakesWhatFitsThenFailsWith112) {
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

TEST_F(FilesTest, AWriteProtectedMediumRefusesWritingWith5) {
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

TEST_F(FilesTest, OpenAndDeleteFallBackToANameThatDiffersOnlyInCase) {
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

TEST_F(FilesTest, FolderCreationMakesOneLevel) {
  ASSERT_TRUE(win::CreateDirectory("C:\\NAL_TEP"));
  ASSERT_TRUE(win::CreateDirectory("c:/NAL_TEP/sub/"));
  EXPECT_TRUE(HostExists(drive_.Host("NAL_TEP/sub")));
  ASSERT_TRUE(win::SetCurrentDirectory("C:\\NAL_TEP"));
  ASSERT_TRUE(win::CreateDirectory("rel"));
  EXPECT_TRUE(HostExists(drive_.Host("NAL_TEP/rel")));
}

TEST_F(FilesTest, ADriveWithoutItsFolderIsNotReady) {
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
TEST(ErrorFromErrnoTest, ErrnosWithoutARealFaultHere) {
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

TEST(LastErrorTest, EachThreadHasItsOwn) {
  win::SetLastError(win::kErrorDiskFull);
  std::thread other([] {
    EXPECT_EQ(win::GetLastError(), win::kErrorSuccess);
    win::SetLastError(win::kErrorNotReady);
  });
  other.join();
  EXPECT_EQ(win::GetLastError(), win::kErrorDiskFull);
}

}  // namespace
