// File handles, deletion and directory creation on real files, and the
// Windows error codes that real failures of the host produce.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files_helpers.h"

namespace {

using testsupport::HostExists;
using testsupport::MakeHostDir;
using testsupport::TempDrive;
using testsupport::WriteHostFile;
using win::Access;
using win::Creation;
using win::DWORD;
using win::HANDLE;
using namespace filestest;

// These tests run the win file calls against real files in a temporary folder and check the
// results from both sides. A path goes to the win calls as drive_.Win(name), while
// drive_.Host(name) reaches the same file directly to prepare it or look at what was left behind.
// A call that should fail must return false or the invalid handle and leave its code in
// GetLastError, so the table tests clear that code before each row. The last test needs no drive:
// it uses two threads to show that the code is kept per thread.
class FilesTest : public ::testing::Test {
 protected:
  TempDrive drive_;
};

TEST_F(FilesTest, WrittenBytesReadBackWithSizeAndPosition) {
  HANDLE out = win::CreateFile(drive_.Win("Nal.cfg"), Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(out, win::kInvalidHandleValue);
  DWORD written = 0;
  ASSERT_TRUE(win::WriteFile(out, "0123456789", 10, &written));
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(Position(out), 10);
  EXPECT_EQ(Size(out), 10);
  ASSERT_TRUE(win::CloseHandle(out));
  EXPECT_EQ(ReadText(drive_.Host("Nal.cfg")), "0123456789");

  // The file was created as Nal.cfg and is opened here as nal.cfg, so the lookup has to ignore
  // case even where the host's file system tells the two names apart.
  HANDLE in = win::CreateFile(drive_.Win("nal.cfg"), Access::kRead, Creation::kOpenExisting);
  ASSERT_NE(in, win::kInvalidHandleValue);
  char head[4];
  DWORD read = 0;
  // Asking for 4 of the 10 bytes moves the position from 0 to 4. ReadAll below goes on from there,
  // which is why it returns the six bytes "456789" and not the whole text.
  ASSERT_TRUE(win::ReadFile(in, head, sizeof head, &read));
  EXPECT_EQ(std::string(head, read), "0123");
  EXPECT_EQ(Position(in), 4);
  // Fewer bytes than asked only at the end of the file, then none.
  EXPECT_EQ(ReadAll(in), "456789");
  EXPECT_EQ(ReadAll(in), "");
  ASSERT_TRUE(win::CloseHandle(in));

  // Creating again truncates.
  HANDLE again =
      win::CreateFile(drive_.Win("Nal.cfg"), Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(again, win::kInvalidHandleValue);
  EXPECT_EQ(Size(again), 0);
  win::CloseHandle(again);
  EXPECT_EQ(ReadText(drive_.Host("Nal.cfg")), "");
}

// Real failures of the host, one per row, and the code each leaves.
TEST_F(FilesTest, RealFailuresLeaveTheirWindowsCodes) {
  MakeHostDir(drive_.Host("dir"));
  WriteHostFile(drive_.Host("plain"), "x");
  // Common file systems limit a single name to 255 bytes, so 300 is refused by the host itself and
  // not by a check on the whole path.
  const std::string longName(300, 'n');
  // Where the stand-in imitates Windows' code, Wine answers 2 instead: a
  // name too long for Windows, a drive letter that is no drive.
#ifdef _WIN32
  const DWORD kTooLong = win::kErrorFileNotFound;
  const DWORD kNoDrive = win::kErrorFileNotFound;
#else
  const DWORD kTooLong = win::kErrorFilenameTooLong;
  const DWORD kNoDrive = win::kErrorPathNotFound;
#endif
  // Each call is wrapped in a function so that it runs inside the loop, after the code is cleared,
  // and not while the table is being built. The rows share "dir" and "plain" and must leave both
  // as they are, because later rows and the listing at the end depend on them.
  const struct {
    const char* what;
    std::function<bool()> call;
    DWORD code;
  } cases[] = {
      {"open a missing file",
       [this] {
         return Opened(
             win::CreateFile(drive_.Win("missing"), Access::kRead, Creation::kOpenExisting));
       },
       win::kErrorFileNotFound},
      {"open in a missing folder",
       [this] {
         return Opened(
             win::CreateFile(drive_.Win("nope\\a"), Access::kRead, Creation::kOpenExisting));
       },
       win::kErrorPathNotFound},
      {"create in a missing folder",
       [this] {
         return Opened(
             win::CreateFile(drive_.Win("nope\\a"), Access::kReadWrite, Creation::kCreateAlways));
       },
       win::kErrorPathNotFound},
      {"create below a file standing where a folder should be",
       [this] {
         return Opened(
             win::CreateFile(drive_.Win("plain\\a"), Access::kReadWrite, Creation::kCreateAlways));
       },
       win::kErrorPathNotFound},
      {"open a folder for reading",
       [this] {
         return Opened(win::CreateFile(drive_.Win("dir"), Access::kRead, Creation::kOpenExisting));
       },
       win::kErrorAccessDenied},
      {"create over a folder",
       [this] {
         return Opened(
             win::CreateFile(drive_.Win("dir"), Access::kReadWrite, Creation::kCreateAlways));
       },
       win::kErrorAccessDenied},
      {"create with a name too long",
       [&] {
         return Opened(
             win::CreateFile(drive_.Win(longName), Access::kReadWrite, Creation::kCreateAlways));
       },
       kTooLong},
      {"open on a drive not in the table",
       [] { return Opened(win::CreateFile("Q:\\a", Access::kRead, Creation::kOpenExisting)); },
       kNoDrive},
      {"delete a missing file", [this] { return win::DeleteFile(drive_.Win("missing")); },
       win::kErrorFileNotFound},
      {"delete in a missing folder", [this] { return win::DeleteFile(drive_.Win("nope\\a")); },
       win::kErrorPathNotFound},
      {"delete a folder", [this] { return win::DeleteFile(drive_.Win("dir")); },
       win::kErrorAccessDenied},
      {"create a folder below a missing one",
       [this] { return win::CreateDirectory(drive_.Win("nope\\a")); }, win::kErrorPathNotFound},
      {"create a folder below a file",
       [this] { return win::CreateDirectory(drive_.Win("plain\\a")); }, win::kErrorPathNotFound},
      {"create a folder that exists", [this] { return win::CreateDirectory(drive_.Win("dir")); },
       win::kErrorAlreadyExists},
      {"create a folder where a file is",
       [this] { return win::CreateDirectory(drive_.Win("plain")); }, win::kErrorAlreadyExists},
      {"create a folder on a drive not in the table", [] { return win::CreateDirectory("Q:\\a"); },
       kNoDrive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Neighbouring rows often expect the same code. Without the reset, a call that failed without
    // setting a code would pass on the one left by the row before.
    win::SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(win::GetLastError(), c.code);
  }
  // Nothing of that left a trace.
  EXPECT_EQ(testsupport::ListHostDir(drive_.Root()), (std::vector<std::string>{"dir", "plain"}));
  // The listing above shows that the refused deletes removed neither entry and the refused
  // creations added none. This line shows that nothing was put inside the folder either.
  EXPECT_TRUE(testsupport::ListHostDir(drive_.Host("dir")).empty());
}

TEST_F(FilesTest, HandleMisuseIsRefused) {
  // Creates the file first, since kOpenExisting below fails on a missing one. The second open then
  // gives a handle with read access only.
  HANDLE reader = win::CreateFile(drive_.Win("a"), Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(reader, win::kInvalidHandleValue);
  win::CloseHandle(reader);
  reader = win::CreateFile(drive_.Win("a"), Access::kRead, Creation::kOpenExisting);
  ASSERT_NE(reader, win::kInvalidHandleValue);

  // Starts at a value the call cannot produce here, so the 0 expected below proves that a refused
  // write still sets the count.
  DWORD written = 99;
  EXPECT_FALSE(win::WriteFile(reader, "x", 1, &written));
  EXPECT_EQ(win::GetLastError(), win::kErrorAccessDenied);
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(win::CloseHandle(reader));

  // The handle is closed now.
  char byte;
  // Set to 99 for the same reason: only a failing ReadFile that stores its count can turn it into
  // 0.
  DWORD read = 99;
  // The lambdas capture by reference and all use the same closed handle. The rows of length 0
  // matter because a call with nothing to transfer could return success early; the handle has to
  // be checked before the length.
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
#ifndef _WIN32
      // Windows may have given the number to another object meanwhile.
      {"close", [&] { return win::CloseHandle(reader); }},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(win::GetLastError(), win::kErrorInvalidHandle);
  }
  // This count went from 99 to 0 through the failing reads. The written count was 0 already after
  // the refused write above, so its check shows only that the failing writes left no other number.
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(written, 0u);
}

TEST_F(FilesTest, FolderCreationMakesOneLevel) {
  ASSERT_TRUE(win::CreateDirectory(drive_.Win("NAL_TEP")));
  // Forward slashes and a slash at the end are accepted. NAL_TEP has to exist by now, because a
  // call makes only the last folder of its path and fails when the parent is missing.
  ASSERT_TRUE(win::CreateDirectory(drive_.Win("NAL_TEP/sub/")));
  EXPECT_TRUE(HostExists(drive_.Host("NAL_TEP/sub")));
  ASSERT_TRUE(win::SetCurrentDirectory(drive_.Win("NAL_TEP")));
  // A name without a drive is taken from the current directory, so the folder appears in NAL_TEP
  // and not at the root of the drive.
  ASSERT_TRUE(win::CreateDirectory("rel"));
  EXPECT_TRUE(HostExists(drive_.Host("NAL_TEP/rel")));
}

// A code set on one thread does not reach another. (Starting and joining a
// thread may leave codes of their own, so nothing is compared across them.)
TEST(FilesLastErrorTest, EachThreadHasItsOwn) {
  // Passes the turn between the threads: 1 means the other thread has set its code, 2 that this
  // thread has set a different one. Being atomic, it also makes the waiting loops well defined.
  std::atomic<int> step = 0;
  // Needs no atomic, as it is read only after join, when the write by the other thread is
  // complete.
  DWORD seenByOther = 99;
  std::thread other([&] {
    win::SetLastError(win::kErrorNotReady);
    step = 1;
    // Spins instead of blocking, so that no system call comes between setting the code and reading
    // it back that might change it.
    while (step != 2) {
    }
    seenByOther = win::GetLastError();
  });
  while (step != 1) {
  }
  // Set while the other thread still holds kErrorNotReady. If both shared one code, the other
  // thread would now read kErrorDiskFull.
  win::SetLastError(win::kErrorDiskFull);
  step = 2;
  other.join();
  EXPECT_EQ(seenByOther, win::kErrorNotReady);
}

}  // namespace
