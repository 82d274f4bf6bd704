// Fault injection: the Nth call of a kind fails with the chosen code, does
// nothing else, and every call is counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/tempdrive.h"
#include "win/faults.h"
#include "win/win.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HostExists;
using testsupport::TempDrive;
using testsupport::WriteHostFile;
using win::Access;
using win::Call;
using win::Creation;
using win::DWORD;
using win::HANDLE;

// Probes the handle with a size query, so that looking at it adds no CloseHandle call to the count
// the test compares afterwards.
bool IsOpen(HANDLE file) {
  std::int64_t size = 0;
  return win::GetFileSize(file, &size);
}

// What one kind of call needs for the test below: its files, the call
// itself (number 1 or 2, each on its own target) and a look at the disk
// after call 2 failed.
struct World {
  TempDrive& drive;
  // Slots that a case leaves invalid are skipped by the clean-up at the end of the test.
  HANDLE handles[2] = {win::kInvalidHandleValue, win::kInvalidHandleValue};
  // Both calls of a case share this: the first leaves 3, so the 0 expected after the second shows
  // that a failing call sets the count itself.
  DWORD transferred = 99;
};

// The test runs prepare, call 1, call 2 (which meets the fault), expectUntouched and then call 2
// again. A call must therefore use its own kind exactly once, and call 2 must still be able to
// succeed after it has failed.
struct FaultCase {
  const char* name;
  Call kind;
  std::function<void(World&)> prepare;
  std::function<bool(World&, int)> call;
  std::function<void(World&)> expectUntouched;
};

const FaultCase kFaultCases[] = {
    {"CreateFile", Call::kCreateFile, [](World&) {},
     [](World& w, int n) {
       // The CloseHandle below counts under its own kind, so it does not disturb the CreateFile
       // numbers.
       const HANDLE file = win::CreateFile(w.drive.Win("new" + std::to_string(n)),
                                           Access::kReadWrite, Creation::kCreateAlways);
       return file != win::kInvalidHandleValue && win::CloseHandle(file);
     },
     [](World& w) { EXPECT_FALSE(HostExists(w.drive.Host("new2"))); }},

    {"ReadFile", Call::kReadFile,
     [](World& w) {
       // Six bytes make two reads of three: call 1 moves the position to 3, the failing read must
       // leave it there, and the retry takes the rest.
       WriteHostFile(w.drive.Host("data"), "abcdef");
       w.handles[0] = win::CreateFile(w.drive.Win("data"), Access::kRead, Creation::kOpenExisting);
     },
     [](World& w, int) {
       char buffer[3];
       return win::ReadFile(w.handles[0], buffer, sizeof buffer, &w.transferred);
     },
     [](World& w) {
       EXPECT_EQ(w.transferred, 0u);
       std::int64_t position = -1;
       win::GetFilePointer(w.handles[0], &position);
       EXPECT_EQ(position, 3);
     }},

    {"WriteFile", Call::kWriteFile,
     [](World& w) {
       w.handles[0] =
           win::CreateFile(w.drive.Win("out"), Access::kReadWrite, Creation::kCreateAlways);
     },
     [](World& w, int) { return win::WriteFile(w.handles[0], "abc", 3, &w.transferred); },
     [](World& w) {
       EXPECT_EQ(w.transferred, 0u);
       std::int64_t size = -1;
       win::GetFileSize(w.handles[0], &size);
       // These are the three bytes of call 1; anything written by the failing call would make it
       // 6.
       EXPECT_EQ(size, 3);
     }},

    {"CloseHandle", Call::kCloseHandle,
     [](World& w) {
       // Files of their own: creating replaces a file, which Windows
       // refuses while a handle without delete sharing holds it.
       int number = 0;
       for (HANDLE& handle : w.handles) {
         handle = win::CreateFile(w.drive.Win("out" + std::to_string(++number)), Access::kReadWrite,
                                  Creation::kCreateAlways);
       }
     },
     [](World& w, int n) {
       const bool closed = win::CloseHandle(w.handles[n - 1]);
       // A closed handle leaves its slot, so the clean-up does not close it twice. After the
       // injected failure the slot keeps its handle for IsOpen and for the retry.
       if (closed) w.handles[n - 1] = win::kInvalidHandleValue;
       return closed;
     },
     [](World& w) { EXPECT_TRUE(IsOpen(w.handles[1])); }},

    {"DeleteFile", Call::kDeleteFile,
     [](World& w) {
       WriteHostFile(w.drive.Host("old1"), "1");
       WriteHostFile(w.drive.Host("old2"), "2");
     },
     [](World& w, int n) { return win::DeleteFile(w.drive.Win("old" + std::to_string(n))); },
     [](World& w) { EXPECT_TRUE(HostExists(w.drive.Host("old2"))); }},

    {"CreateDirectory", Call::kCreateDirectory, [](World&) {},
     [](World& w, int n) { return win::CreateDirectory(w.drive.Win("dir" + std::to_string(n))); },
     [](World& w) { EXPECT_FALSE(HostExists(w.drive.Host("dir2"))); }},

    {"SetCurrentDirectory", Call::kSetCurrentDirectory,
     [](World& w) {
       // Both folders exist, so only the fault can make the second change fail.
       testsupport::MakeHostDir(w.drive.Host("dir1"));
       testsupport::MakeHostDir(w.drive.Host("dir2"));
     },
     [](World& w, int n) {
       return win::SetCurrentDirectory(w.drive.Win("dir" + std::to_string(n)));
     },
     [](World& w) {
       EXPECT_EQ(win::GetCurrentDirectory(), w.drive.Win("dir1"));
       // The process's real working directory must have stayed as well, not just the answer of
       // GetCurrentDirectory.
       EXPECT_EQ(fs::current_path(), fs::path(w.drive.Host("dir1")));
     }},
};

TEST(FaultsTest, TheNthCallFailsWithTheCodeAndDoesNothingElse) {
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    World world{drive};
    c.prepare(world);
    // Counting starts after the preparation, so neither its calls nor the closes of earlier cases
    // enter the numbers below.
    win::ClearFaults();

    win::InjectFault(c.kind, 2, win::kErrorSharingViolation);
    // Starting from 0 shows that the successful first call leaves the last error alone.
    win::SetLastError(0);
    EXPECT_TRUE(c.call(world, 1));
    EXPECT_EQ(win::GetLastError(), 0u);
    EXPECT_FALSE(c.call(world, 2));
    EXPECT_EQ(win::GetLastError(), win::kErrorSharingViolation);
    c.expectUntouched(world);
    EXPECT_EQ(win::CallCount(c.kind), 2);

    // The fault is spent: the same call succeeds now.
    EXPECT_TRUE(c.call(world, 2));
    EXPECT_EQ(win::CallCount(c.kind), 3);

    for (HANDLE handle : world.handles) {
      if (handle != win::kInvalidHandleValue) win::CloseHandle(handle);
    }
  }
}

TEST(FaultsTest, CountsEveryCallAndArmsRelativeToNow) {
  TempDrive drive;
  // Calls that fail for real count as well.
  EXPECT_FALSE(win::DeleteFile(drive.Win("missing")));
  // No file is reached on this drive, yet the call counts.
  EXPECT_FALSE(win::DeleteFile("Q:\\missing"));
  EXPECT_EQ(win::CallCount(Call::kDeleteFile), 2);
  EXPECT_EQ(win::CallCount(Call::kCreateDirectory), 0);

  // "1" is the next call, whatever came before.
  win::InjectFault(Call::kCreateDirectory, 1, win::kErrorNotReady);
  // Two deletions are already counted, so this fault meets the third one overall.
  win::InjectFault(Call::kDeleteFile, 1, win::kErrorAccessDenied);
  // The file exists, so without the fault its deletion would succeed.
  WriteHostFile(drive.Host("keep"), "x");
  EXPECT_FALSE(win::DeleteFile(drive.Win("keep")));
  EXPECT_EQ(win::GetLastError(), win::kErrorAccessDenied);
  EXPECT_TRUE(HostExists(drive.Host("keep")));
  EXPECT_EQ(win::CallCount(Call::kDeleteFile), 3);

  // ClearFaults disarms the fault still waiting and restarts the counts.
  win::ClearFaults();
  EXPECT_EQ(win::CallCount(Call::kDeleteFile), 0);
  // Success here shows that the CreateDirectory fault, armed above and never met, is gone.
  EXPECT_TRUE(win::CreateDirectory(drive.Win("made")));
  EXPECT_EQ(win::CallCount(Call::kCreateDirectory), 1);
}

TEST(FaultsTest, SeveralFaultsMayWaitAtOnce) {
  TempDrive drive;
  // Armed out of order on purpose: each number counts from its own arming, not from the fault
  // armed before it. With no CreateFile in between, attempts 1 and 3 fail.
  win::InjectFault(Call::kCreateFile, 3, win::kErrorDiskFull);
  win::InjectFault(Call::kCreateFile, 1, win::kErrorTooManyOpenFiles);
  win::InjectFault(Call::kWriteFile, 1, win::kErrorNotReady);

  const DWORD expected[] = {win::kErrorTooManyOpenFiles, 0, win::kErrorDiskFull, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    // Otherwise attempt 2 would still show the error of attempt 1.
    win::SetLastError(0);
    const HANDLE file =
        win::CreateFile(drive.Win("f"), Access::kReadWrite, Creation::kCreateAlways);
    EXPECT_EQ(file == win::kInvalidHandleValue, expected[i] != 0);
    EXPECT_EQ(win::GetLastError(), expected[i]);
    if (file == win::kInvalidHandleValue) continue;

    // Only the first write meets its fault.
    DWORD written = 0;
    // Attempt 1 opens nothing and so writes nothing; the write fault waits for attempt 2 (i = 1),
    // and attempt 4 writes normally.
    EXPECT_EQ(win::WriteFile(file, "x", 1, &written), i != 1);
    win::CloseHandle(file);
  }
}

TEST(FaultsTest, AFaultStrikesBeforeThePathIsLookedAt) {
  TempDrive drive;
  win::InjectFault(Call::kCreateFile, 1, win::kErrorDiskFull);
  // Left to itself this call would fail over its path; the disk-full code shows that the fault is
  // consulted first.
  EXPECT_EQ(win::CreateFile("Q:\\x", Access::kRead, Creation::kOpenExisting),
            win::kInvalidHandleValue);
  EXPECT_EQ(win::GetLastError(), win::kErrorDiskFull);
#ifndef _WIN32
  // Nor at whether the drive is ready.
  drive.AddDrive('D', "gone", /*create=*/false);
  // The call on Q: has spent the first fault, so it is armed anew.
  win::InjectFault(Call::kCreateFile, 1, win::kErrorDiskFull);
  EXPECT_EQ(win::CreateFile("D:\\x", Access::kRead, Creation::kOpenExisting),
            win::kInvalidHandleValue);
  EXPECT_EQ(win::GetLastError(), win::kErrorDiskFull);
#endif
}

}  // namespace
