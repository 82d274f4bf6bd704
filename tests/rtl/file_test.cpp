/*
 * Drives rtl::File, which moves data in records of a size chosen at opening, and rtl's directory
 * and delete calls against a temporary drive. The code under test gets Windows names from
 * drive_.Win, while the results are checked through host paths from drive_.Host. A File goes
 * through Assign, then Reset or Rewrite, then block transfers, then Close. A failure is not thrown
 * but left in a pending code that the File objects share and that later successes do not clear.
 * win::InjectFault makes a chosen OS call fail, and win::CallCount shows whether a call reached
 * the OS at all.
 */
#ifdef _WIN32
#include "win/windows/api.h"
#else
#include <sys/mman.h>
#endif

#include "rtl/file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rtl/errors.h"
#include "rtl/inout.h"
#include "support/scoped_tmpfs.h"
#include "support/tempdrive.h"
#include "win/faults.h"
#ifndef _WIN32
#include "win/posix/stand_in.h"
#endif

namespace {

using rtl::File;
using rtl::FileMode;
using testsupport::HostExists;
using testsupport::ListHostDir;
using testsupport::MakeHostDir;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

// Gives text the type ReadHostFile returns, so that EXPECT_EQ can compare whole contents.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class FileTest : public ::testing::Test {
 protected:
  // IOResult hands out the pending code and clears it. The code outlives the File that set it, so
  // without this a failure from an earlier test would show up in the next one's checks.
  void SetUp() override { rtl::IOResult(); }
  void TearDown() override { rtl::IOResult(); }

  testsupport::TempDrive drive_;
};

TEST_F(FileTest, BlockTransfersCountWholeRecords) {
  const auto data = Bytes("0123456789ab");  // 12 bytes
  {
    File f;
    f.Assign(drive_.Win("data.bin"));
    f.Rewrite(4);
    // Counts and results are in records, not bytes: 3 records of 4 bytes write all 12.
    EXPECT_EQ(f.BlockWrite(data.data(), 3), 3u);
    f.Close();
  }
  EXPECT_EQ(rtl::InOutRes(), 0);
  EXPECT_EQ(ReadHostFile(drive_.Host("data.bin")), data);

  // Records of 5 bytes: the 12 bytes hold two whole records and a part.
  File f;
  f.Assign(drive_.Win("data.bin"));
  f.Reset(5, FileMode::kReadOnly);
  std::vector<std::uint8_t> buffer(15, 0);
  // Three records ask for 15 bytes and 12 are there, so 12 / 5 gives 2 whole records and the
  // shortfall sets the code. The 2 bytes of the partial record are still copied and still move the
  // position, which is why all 12 bytes compare equal and BytesLeft is 0.
  EXPECT_EQ(f.BlockRead(buffer.data(), 3), 2u);
  EXPECT_EQ(rtl::InOutRes(), rtl::kReadPastEnd);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 12), data);
  EXPECT_EQ(f.BytesLeft(), 0);
  f.Close();
}

TEST_F(FileTest, ReadingUpToTheEndIsFineReadingPastItIs100) {
  WriteHostFile(drive_.Host("ten"), "0123456789");
  File f;
  f.Assign(drive_.Win("ten"));
  f.Reset(1);
  std::uint8_t buffer[16] = {};

  EXPECT_EQ(f.BytesLeft(), 10);
  EXPECT_EQ(f.BlockRead(buffer, 4), 4u);
  EXPECT_EQ(f.BytesLeft(), 6);
  EXPECT_EQ(f.BlockRead(buffer, 6), 6u);
  EXPECT_EQ(f.BytesLeft(), 0);
  EXPECT_EQ(rtl::InOutRes(), 0);

  // The read before took exactly the 6 bytes left and set no code. Reaching the end is no error;
  // getting fewer records than asked for is.
  EXPECT_EQ(f.BlockRead(buffer, 1), 0u);
  EXPECT_EQ(rtl::InOutRes(), 100);
  f.Close();
}

// 2 records of 2 GiB are 4 GiB: a 32-bit product would be 0 and move
// nothing "successfully".
constexpr std::uint32_t kHugeRecord = 0x80000000u;
constexpr std::uint64_t kHugeBytes = std::uint64_t{2} * kHugeRecord;

// Address space for two huge records; only the pages touched take memory.
class HugeRegion {
 public:
#ifdef _WIN32
  // A 32-bit program has no room for it.
  HugeRegion() {
    // In a 32-bit build the branch is not taken, data_ stays null and the test that needs the
    // region skips itself.
    if constexpr (sizeof(std::size_t) > 4) {
      data_ = static_cast<std::uint8_t*>(
          VirtualAlloc(nullptr, kHugeBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    }
  }
  ~HugeRegion() {
    // MEM_RELEASE demands a size of 0 and gives back the whole reservation.
    if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
  }
#else
  HugeRegion() {
    void* p = mmap(nullptr, kHugeBytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null. Turning it into null gives callers
    // one sign of failure on both platforms.
    data_ = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
  }
  ~HugeRegion() {
    if (data_ != nullptr) munmap(data_, kHugeBytes);
  }
#endif
  // The region has one owner; a copy would release the same addresses a second time.
  HugeRegion(const HugeRegion&) = delete;
  HugeRegion& operator=(const HugeRegion&) = delete;
  std::uint8_t* Data() { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
};

TEST_F(FileTest, RecordCountsBeyond32BitsOfBytes) {
  HugeRegion buffer;
  if (buffer.Data() == nullptr) GTEST_SKIP() << "no address space for 4 GiB";
  WriteHostFile(drive_.Host("ten"), "0123456789");
  File f;
  f.Assign(drive_.Win("ten"));
  f.Reset(kHugeRecord, FileMode::kReadOnly);
  // The file's 10 bytes do not fill one record of 2 GiB, so the count is 0 and the code 100. That
  // alone would not show that a read took place; the '9' at index 9 does, since fresh pages hold
  // zeros.
  EXPECT_EQ(f.BlockRead(buffer.Data(), 2), 0u);
  EXPECT_EQ(rtl::InOutRes(), 100);
  EXPECT_EQ(buffer.Data()[9], '9');
  f.Close();
}

// Crosses three ways of not being open with four operations, each pair on a new File, and expects
// the same code from all twelve.
TEST_F(FileTest, OperationsOnAFileThatIsNotOpenAre103) {
  WriteHostFile(drive_.Host("there"), "abc");
  struct State {
    const char* what;
    std::function<void(File&)> prepare;
  };
  const std::vector<State> states = {
      {"never opened", [this](File& f) { f.Assign(drive_.Win("there")); }},
      {"closed",
       [this](File& f) {
         f.Assign(drive_.Win("there"));
         f.Reset(1);
         f.Close();
       }},
      {"open failed",
       [this](File& f) {
         f.Assign(drive_.Win("missing"));
         f.Reset(1);
       }},
  };
  struct Op {
    const char* what;
    std::function<void(File&)> run;
  };
  // Letters that the file lacks, so a write that slipped through would show in the final
  // comparison with "abc".
  std::uint8_t buffer[4] = {'x', 'y', 'z', 'w'};
  const std::vector<Op> ops = {
      {"BlockRead", [&](File& f) { EXPECT_EQ(f.BlockRead(buffer, 1), 0u); }},
      {"BlockWrite", [&](File& f) { EXPECT_EQ(f.BlockWrite(buffer, 1), 0u); }},
      {"Close", [](File& f) { f.Close(); }},
      {"BytesLeft", [](File& f) { EXPECT_EQ(f.BytesLeft(), 0); }},
  };
  for (const auto& state : states) {
    for (const auto& op : ops) {
      SCOPED_TRACE(std::string(state.what) + ", " + op.what);
      File f;
      state.prepare(f);
      // The failed open leaves its own code pending. Clearing it here makes sure that the code
      // checked below comes from the operation.
      rtl::SetInOutRes(0);
      op.run(f);
      EXPECT_EQ(rtl::InOutRes(), rtl::kFileNotOpen);
      EXPECT_FALSE(f.IsOpen());
    }
  }
  EXPECT_EQ(ReadHostFile(drive_.Host("there")), Bytes("abc"));
}

TEST_F(FileTest, RewriteTruncatesResetKeeps) {
  WriteHostFile(drive_.Host("file"), "an old and longer content");
  File f;
  f.Assign(drive_.Win("file"));
  f.Rewrite(1);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.BytesLeft(), 0);
  EXPECT_TRUE(ReadHostFile(drive_.Host("file")).empty());
  // The count of 3 leaves out the literal's terminating zero.
  f.BlockWrite("new", 3);
  f.Close();
  EXPECT_EQ(ReadHostFile(drive_.Host("file")), Bytes("new"));

  // Opening an existing file (read and write by default) overwrites in
  // place from the start and truncates nothing.
  f.Reset(1);
  EXPECT_EQ(f.BytesLeft(), 3);
  f.BlockWrite("N", 1);
  f.Close();
  EXPECT_EQ(ReadHostFile(drive_.Host("file")), Bytes("New"));
  EXPECT_EQ(rtl::InOutRes(), 0);
}

// A missing file in an existing folder gives 2, a missing folder on the way gives 3, and a folder
// used as a file gives 5, whether it is opened or created.
TEST_F(FileTest, OpenFailuresLeaveTheOsCode) {
  MakeHostDir(drive_.Host("folder"));
  struct Case {
    const char* what;
    const char* name;
    bool create;
    int code;
  };
  const std::vector<Case> cases = {
      {"missing file", "missing.bin", false, 2},
      {"missing folder", "nowhere\\missing.bin", false, 3},
      {"create in missing folder", "nowhere\\new.bin", true, 3},
      {"folder opened as file", "folder", false, 5},
      {"folder created as file", "folder", true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Two neighbouring cases both expect 3, so a code left over from the first could pass for the
    // second's.
    rtl::SetInOutRes(0);
    File f;
    f.Assign(drive_.Win(c.name));
    if (c.create) {
      f.Rewrite(1);
    } else {
      f.Reset(1);
    }
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(rtl::InOutRes(), c.code);
  }
  // The failed opens must leave nothing behind, neither a new file nor the missing folder.
  EXPECT_EQ(ListHostDir(drive_.Root()), std::vector<std::string>{"folder"});
}

TEST_F(FileTest, ReadOnlyModeReadsButDoesNotWrite) {
  WriteHostFile(drive_.Host("medium"), "data");
  File f;
  f.Assign(drive_.Win("medium"));
  f.Reset(1, FileMode::kReadOnly);
  ASSERT_TRUE(f.IsOpen());
  std::uint8_t buffer[4] = {};
  EXPECT_EQ(f.BlockRead(buffer, 2), 2u);
  EXPECT_EQ(rtl::InOutRes(), 0);

  // The mode does not make BlockWrite fail as not open: the write gets as far as the OS, whose
  // access error 5 becomes the pending code.
  EXPECT_EQ(f.BlockWrite("XX", 2), 0u);
  EXPECT_EQ(rtl::InOutRes(), 5) << "the OS refuses; nothing was short";
  f.Close();
  EXPECT_EQ(ReadHostFile(drive_.Host("medium")), Bytes("data"));
}

TEST_F(FileTest, PendingCodeKeepsTheMostRecentFailure) {
  File missing;
  missing.Assign(drive_.Win("missing"));
  missing.Reset(1);
  ASSERT_EQ(rtl::InOutRes(), 2);

  // A whole successful round leaves the failure pending.
  File ok;
  ok.Assign(drive_.Win("ok"));
  ok.Rewrite(1);
  ok.BlockWrite("abc", 3);
  // Reopening without Close is deliberate here: it closes the first handle and goes back to the
  // start, so the read below finds "abc".
  ok.Reset(1);
  std::uint8_t buffer[3];
  ok.BlockRead(buffer, 3);
  ok.BytesLeft();
  ok.Close();
  EXPECT_EQ(rtl::InOutRes(), 2);

  // The next failure replaces it, and the check reports that one.
  File noFolder;
  noFolder.Assign(drive_.Win("nowhere\\x"));
  noFolder.Rewrite(1);
  try {
    // InOutCheck turns the pending code into an exception and clears it, as the last check of the
    // test shows.
    rtl::InOutCheck();
    FAIL() << "no error raised";
  } catch (const rtl::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), 3);
    EXPECT_STREQ(e.what(), "Ungültiger Dateiname");
  }
  EXPECT_EQ(rtl::InOutRes(), 0);
}

TEST_F(FileTest, OpeningAnOpenFileClosesItFirst) {
  WriteHostFile(drive_.Host("ten"), "0123456789");
  File f;
  f.Assign(drive_.Win("ten"));
  f.Reset(1);
  std::uint8_t buffer[4];
  f.BlockRead(buffer, 4);

  // Four bytes have been read by now, so a kept position would leave 6 instead of 10. The close
  // counts add up over the test: Reset, Rewrite and Assign each bring one more.
  f.Reset(1);
  EXPECT_EQ(win::CallCount(win::Call::kCloseHandle), 1);
  EXPECT_EQ(f.BytesLeft(), 10) << "a new open starts at the beginning";

  f.Rewrite(1);
  EXPECT_EQ(win::CallCount(win::Call::kCloseHandle), 2);
  EXPECT_EQ(f.BytesLeft(), 0);

  f.Assign(drive_.Win("other"));
  EXPECT_EQ(win::CallCount(win::Call::kCloseHandle), 3);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(rtl::InOutRes(), 0);
}

// The 1 given to InjectFault means the next such call after arming, not the first of the test,
// since earlier sections have already opened and closed files. Where a file must be open first,
// the fault is armed after the open. IOResult clears the code as it reads it, so each section
// starts from 0.
TEST_F(FileTest, InjectedFailuresOfEachCall) {
  WriteHostFile(drive_.Host("ten"), "0123456789");
  std::uint8_t buffer[10];

  {
    SCOPED_TRACE("open");
    win::InjectFault(win::Call::kCreateFile, 1, win::kErrorAccessDenied);
    File f;
    f.Assign(drive_.Win("ten"));
    f.Reset(1);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(rtl::IOResult(), 5);
  }
  {
    SCOPED_TRACE("create");
    win::InjectFault(win::Call::kCreateFile, 1, win::kErrorSharingViolation);
    File f;
    f.Assign(drive_.Win("new"));
    f.Rewrite(1);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(rtl::IOResult(), 32);
    // A refused create must not leave an empty file behind.
    EXPECT_FALSE(HostExists(drive_.Host("new")));
  }
  {
    SCOPED_TRACE("read");
    File f;
    f.Assign(drive_.Win("ten"));
    f.Reset(1);
    win::InjectFault(win::Call::kReadFile, 1, win::kErrorNotReady);
    EXPECT_EQ(f.BlockRead(buffer, 10), 0u);
    EXPECT_EQ(rtl::IOResult(), 21);
    f.Close();
    EXPECT_EQ(rtl::IOResult(), 0);
  }
  {
    SCOPED_TRACE("write");
    File f;
    f.Assign(drive_.Win("out"));
    f.Rewrite(1);
    win::InjectFault(win::Call::kWriteFile, 1, win::kErrorDiskFull);
    EXPECT_EQ(f.BlockWrite(buffer, 10), 0u);
    EXPECT_EQ(rtl::IOResult(), 112);
    f.Close();
  }
  {
    SCOPED_TRACE("close");
    File f;
    f.Assign(drive_.Win("ten"));
    f.Reset(1);
    win::InjectFault(win::Call::kCloseHandle, 1, win::kErrorInvalidHandle);
    // The handle is given up even though the OS reports an error, so the second Close finds no
    // open file and does not try the same handle again.
    f.Close();
    EXPECT_EQ(rtl::IOResult(), 6);
    EXPECT_FALSE(f.IsOpen()) << "the handle counts as closed after a failed close";
    f.Close();
    EXPECT_EQ(rtl::IOResult(), rtl::kFileNotOpen);
  }
}

TEST_F(FileTest, DestructorClosesWithoutTouchingThePendingCode) {
  rtl::SetInOutRes(2);
  // If the destructor reported its failed close, code 6 would replace the 2. The call count shows
  // that the close was tried and its error dropped.
  win::InjectFault(win::Call::kCloseHandle, 1, win::kErrorInvalidHandle);
  {
    File f;
    f.Assign(drive_.Win("file"));
    f.Rewrite(1);
    ASSERT_TRUE(f.IsOpen());
  }
  EXPECT_EQ(win::CallCount(win::Call::kCloseHandle), 1);
  EXPECT_EQ(rtl::InOutRes(), 2);
}

#ifndef _WIN32
// A small file system filled to the last byte before the file is made.
TEST_F(FileTest, FullDiskKeepsTheOsCode) {
  HugeRegion huge;
  if (huge.Data() == nullptr) GTEST_SKIP() << "no address space for 4 GiB";
  // Declared before f, so that f is destroyed, and its handle closed, before the disk is.
  testsupport::ScopedTmpfs disk(drive_.Host("full"), 64);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  WriteHostFile(drive_.Host("full/filler"), std::string(std::size_t{256} * 1024, 'f'));
  File f;
  f.Assign(drive_.Win("full\\file"));
  f.Rewrite(1);
  // Making the file is expected to work on the full disk; it is the first data written that fails.
  ASSERT_TRUE(f.IsOpen()) << rtl::InOutRes();
  std::vector<std::uint8_t> data(4096, 'x');
  EXPECT_EQ(f.BlockWrite(data.data(), 4096), 0u);
  EXPECT_EQ(rtl::InOutRes(), 112);

  // Again with a byte count that does not fit 32 bits: the write must
  // still be tried, not skipped as 0 bytes.
  rtl::SetInOutRes(0);
  // Rewrite closes the open file and starts it again with the new record size, so no Close is
  // needed in between.
  f.Rewrite(kHugeRecord);
  EXPECT_EQ(f.BlockWrite(huge.Data(), 2), 0u);
  EXPECT_EQ(rtl::InOutRes(), 112);
  f.Close();
  EXPECT_EQ(rtl::InOutRes(), 112);
}

#endif

TEST_F(FileTest, RecordSizeZeroMovesNothing) {
  // An empty entry is created with a record size of 0 and closed.
  File f;
  f.Assign(drive_.Win("empty"));
  f.Rewrite(0);
  // One record of 0 bytes is no bytes, so the count asked for comes back as done. The null buffer
  // is never used: the call counts below show that neither a write nor a read reaches the OS.
  EXPECT_EQ(f.BlockWrite(nullptr, 1), 1u);
  f.Close();
  f.Reset(0);
  EXPECT_EQ(f.BlockRead(nullptr, 1), 1u);
  f.Close();
  EXPECT_EQ(rtl::InOutRes(), 0);
  EXPECT_TRUE(HostExists(drive_.Host("empty")));
  EXPECT_TRUE(ReadHostFile(drive_.Host("empty")).empty());
  EXPECT_EQ(win::CallCount(win::Call::kWriteFile), 0);
  EXPECT_EQ(win::CallCount(win::Call::kReadFile), 0);
}

// A name of 300 characters keeps only its first 255, which would still name
// a file that can be made; it must never be used.
const rtl::PathString kCutName = "C:\\" + std::string(297, 'a');

// The cut name outranks the missing open: Close, BytesLeft and the transfers give 206 here, where
// a File with a usable name gives 103. One File serves all the operations because none of them
// manages to open it.
TEST_F(FileTest, CutNameIsRefusedWith206) {
  ASSERT_TRUE(kCutName.Truncated());
  std::uint8_t buffer[4] = {};
  struct Op {
    const char* what;
    std::function<void(File&)> run;
  };
  const std::vector<Op> ops = {
      {"Reset", [](File& f) { f.Reset(1); }},
      {"Reset read-only", [](File& f) { f.Reset(1, FileMode::kReadOnly); }},
      {"Rewrite", [](File& f) { f.Rewrite(1); }},
      {"BlockRead", [&](File& f) { EXPECT_EQ(f.BlockRead(buffer, 1), 0u); }},
      {"BlockWrite", [&](File& f) { EXPECT_EQ(f.BlockWrite(buffer, 1), 0u); }},
      {"Close", [](File& f) { f.Close(); }},
      {"BytesLeft", [](File& f) { EXPECT_EQ(f.BytesLeft(), 0); }},
  };
  File f;
  f.Assign(kCutName);
  for (const auto& op : ops) {
    SCOPED_TRACE(op.what);
    // Set after Assign and different from 206, so each operation must store the code itself.
    rtl::SetInOutRes(2);
    op.run(f);
    EXPECT_EQ(rtl::InOutRes(), 206);
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_EQ(win::CallCount(win::Call::kCreateFile), 0);
  EXPECT_TRUE(ListHostDir(drive_.Root()).empty());
}

// Unlike File, these calls return a bool and leave the reason in win::GetLastError. The pending 7
// set at the start must still be there at the end.
TEST_F(FileTest, FileSystemCallsPassOnOrRefuseCutNames) {
  rtl::SetInOutRes(7);

  EXPECT_TRUE(rtl::CreateDirectory(drive_.Win("NAL_TEP")));
  EXPECT_TRUE(HostExists(drive_.Host("NAL_TEP")));
  EXPECT_FALSE(rtl::CreateDirectory(drive_.Win("nowhere\\NAL_TEP")));
  EXPECT_EQ(win::GetLastError(), 3u);

  EXPECT_TRUE(rtl::SetCurrentDirectory(drive_.Win("NAL_TEP")));
  EXPECT_EQ(win::GetCurrentDirectory(), drive_.Win("NAL_TEP"));

  WriteHostFile(drive_.Host("NAL_TEP/dat1"), "x");
  // The relative name is resolved against the current directory, so this depends on the
  // SetCurrentDirectory above.
  EXPECT_TRUE(rtl::DeleteFile("dat1"));
  EXPECT_FALSE(HostExists(drive_.Host("NAL_TEP/dat1")));
  EXPECT_FALSE(rtl::DeleteFile("dat1"));
  EXPECT_EQ(win::GetLastError(), 2u);

  // The calls above have already been counted. This brings the counts back to 0, without which the
  // zero counts at the end could not hold.
  win::ClearFaults();
#ifndef _WIN32
  // The first 255 characters of the name are "C:\" and 252 letters, so this file is the one a
  // delete by the cut name would remove.
  WriteHostFile(drive_.Host(std::string(252, 'a')), "x");  // what the cut name would hit
#endif
  EXPECT_FALSE(rtl::DeleteFile(kCutName));
  EXPECT_EQ(win::GetLastError(), 206u);
  EXPECT_FALSE(rtl::CreateDirectory(kCutName));
  EXPECT_EQ(win::GetLastError(), 206u);
  EXPECT_FALSE(rtl::SetCurrentDirectory(kCutName));
  EXPECT_EQ(win::GetLastError(), 206u);
  EXPECT_EQ(win::CallCount(win::Call::kDeleteFile), 0);
  EXPECT_EQ(win::CallCount(win::Call::kCreateDirectory), 0);
  EXPECT_EQ(win::CallCount(win::Call::kSetCurrentDirectory), 0);
#ifndef _WIN32
  EXPECT_TRUE(HostExists(drive_.Host(std::string(252, 'a'))));
#endif

  EXPECT_EQ(rtl::InOutRes(), 7) << "these calls report through their result only";
}

}  // namespace
