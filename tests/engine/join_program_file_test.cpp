// JoinProgramFile: the payloads of the seven part files, in order, become
// "NALTrain.exe", and the part files go.
#include <array>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "rtl/errors.h"
#include "support/scoped_tmpfs.h"
#include "win/win.h"

namespace enginetest {
namespace {

using testsupport::Concat;
using testsupport::HostExists;
using testsupport::kPartCount;
using testsupport::LengthField;
using testsupport::ListHostDir;
using testsupport::MakeHostDir;
using testsupport::PartFile;
using testsupport::RandomBytes;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

std::string PartName(int part) { return "dat" + std::to_string(part); }

class JoinProgramFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeHostDir(Target());
  }

  // Payloads of the given sizes, each part file with trailing bytes of its
  // own length after the payload (dat1 has none).
  void MakeParts(const std::array<std::size_t, kPartCount>& sizes) {
    for (int part = 1; part <= kPartCount; ++part) {
      const auto index = static_cast<std::size_t>(part - 1);
      payloads_[index] = RandomBytes(sizes[index], 100 + part);
      files_[index] = PartFile(payloads_[index], RandomBytes(index, 200 + part));
      WriteHostFile(Target(PartName(part)), files_[index]);
    }
  }

  // The payloads of all parts but `skipped` (1 to 7; 0 skips none), in order.
  Bytes JoinedPayloads(int skipped = 0) const {
    Bytes joined;
    for (int part = 1; part <= kPartCount; ++part) {
      if (part == skipped) continue;
      const Bytes& payload = payloads_[static_cast<std::size_t>(part - 1)];
      joined.insert(joined.end(), payload.begin(), payload.end());
    }
    return joined;
  }

  Bytes ProgramFile() const { return ReadHostFile(Target("NALTrain.exe")); }

  std::array<Bytes, kPartCount> payloads_;
  std::array<Bytes, kPartCount> files_;
};

TEST_F(JoinProgramFileTest, JoinsThePayloadsInOrderAndRemovesTheParts) {
  // Each part file but the first carries bytes after its payload; those
  // are not part of the program. An older, longer program file is replaced.
  MakeParts({3, 0, 5, 1, 1, 1, 2});
  WriteHostFile(Target("NALTrain.exe"), RandomBytes(100, 300));

  form_->JoinProgramFile();

  EXPECT_EQ(rtl::InOutRes(), 0);
  const Bytes program = ProgramFile();
  EXPECT_EQ(program.size(), 13u);
  EXPECT_EQ(program, JoinedPayloads());
  EXPECT_EQ(ListHostDir(Target()), std::vector<std::string>{"NALTrain.exe"});
}

// A part that cannot be read in full adds at most the bytes that were read
// from it, and the other parts are joined around it; it is removed anyway
// and the failure stays pending.
TEST_F(JoinProgramFileTest, PartThatCannotBeReadIsLeftOutAndStillRemoved) {
  const Bytes payload = RandomBytes(6, 400);
  struct Case {
    const char* what;
    std::optional<Bytes> part4;  // nothing: dat4 is missing
    int pending;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, rtl::kFileNotOpen},
      {"shorter than its length field", Bytes{0x06, 0x00}, rtl::kReadPastEnd},
      {"negative length", Concat({LengthField(-3), payload}), rtl::kReadPastEnd},
      {"most negative length", Concat({LengthField(INT32_MIN), payload}), rtl::kReadPastEnd},
      {"length one beyond the end", Concat({LengthField(7), payload}), rtl::kReadPastEnd},
      {"length far beyond the end", Concat({LengthField(INT32_MAX), payload}), rtl::kReadPastEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Target());
    MakeHostDir(Target());
    MakeParts({4, 2, 3, 5, 1, 7, 2});
    std::filesystem::remove(Target("dat4"));
    if (c.part4) WriteHostFile(Target("dat4"), *c.part4);

    {
      AddressSpaceLimit limit(kAllocationHeadroom);
      EXPECT_NO_THROW(form_->JoinProgramFile());
    }

    EXPECT_EQ(rtl::IOResult(), c.pending);
    EXPECT_EQ(ListHostDir(Target()), std::vector<std::string>{"NALTrain.exe"});
    // The payloads of dat1 to dat3, then at most what dat4 held after its length field,
    // then the payloads of dat5 to dat7: nothing twice, nothing invented.
    const Bytes program = ProgramFile();
    const Bytes before = Slice(JoinedPayloads(), 0, 4 + 2 + 3);
    const Bytes after = Slice(JoinedPayloads(), 4 + 2 + 3 + 5);
    ASSERT_GE(program.size(), before.size() + after.size());
    EXPECT_EQ(Slice(program, 0, before.size()), before);
    EXPECT_EQ(Slice(program, program.size() - after.size()), after);
    const Bytes middle =
        Slice(program, before.size(), program.size() - before.size() - after.size());
    EXPECT_TRUE(IsPrefixOf(middle, c.part4 ? Slice(*c.part4, 4) : Bytes{}));
  }
}

TEST_F(JoinProgramFileTest, FailedReadOfAPayloadAppendsNothingOfIt) {
  MakeParts({4, 2, 3, 5, 1, 7, 2});
  // Two reads for each part: its length, then its payload.
  win::InjectFault(win::Call::kReadFile, 2 * 3 + 2, win::kErrorNotReady);

  form_->JoinProgramFile();

  EXPECT_EQ(rtl::IOResult(), static_cast<int>(win::kErrorNotReady));
  EXPECT_EQ(ProgramFile(), JoinedPayloads(4));
  EXPECT_EQ(ListHostDir(Target()), std::vector<std::string>{"NALTrain.exe"});
}

TEST_F(JoinProgramFileTest, ProgramFileThatCannotBeCreatedStillRemovesTheParts) {
  MakeParts({4, 2, 3, 5, 1, 7, 2});
  MakeHostDir(Target("NALTrain.exe"));

  form_->JoinProgramFile();

  EXPECT_EQ(rtl::IOResult(), rtl::kFileNotOpen);
  EXPECT_EQ(ListHostDir(Target()), std::vector<std::string>{"NALTrain.exe"});
  EXPECT_TRUE(ListHostDir(Target("NALTrain.exe")).empty());
}

// The part file is gone before its payload is appended, so a failed append
// loses that payload and no other.
TEST_F(JoinProgramFileTest, FailedAppendLosesOnlyThatPayload) {
  MakeParts({4, 2, 3, 5, 1, 7, 2});
  win::InjectFault(win::Call::kWriteFile, 2, win::kErrorDiskFull);

  form_->JoinProgramFile();

  EXPECT_EQ(rtl::IOResult(), static_cast<int>(win::kErrorDiskFull));
  EXPECT_EQ(ProgramFile(), JoinedPayloads(2));
  EXPECT_EQ(ListHostDir(Target()), std::vector<std::string>{"NALTrain.exe"});
}

// On a disk that the part files fill, the program file still fits: each
// part file goes before its payload is appended. The first part is so big
// that its payload and its part file cannot both be on the disk.
TEST_F(JoinProgramFileTest, PartGoesBeforeItsPayloadIsAppendedSoAFullDiskHasRoom) {
  testsupport::ScopedTmpfs disk(Target(), 64);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  // 10 pages of 4 KiB for the first part file, one for each of the others:
  // the disk's 64 KiB are full.
  MakeParts({40000, 1, 1, 1, 1, 1, 1});
  ASSERT_EQ(ReadHostFile(Target("dat7")), files_[6]) << "the parts do not fit on the disk";

  form_->JoinProgramFile();

  EXPECT_EQ(rtl::IOResult(), 0);
  EXPECT_EQ(ProgramFile(), JoinedPayloads());
  EXPECT_EQ(ListHostDir(Target()), std::vector<std::string>{"NALTrain.exe"});
}

TEST_F(JoinProgramFileTest, PartFileThatCannotBeDeletedIsNotReported) {
  MakeParts({4, 2, 3, 5, 1, 7, 2});
  win::InjectFault(win::Call::kDeleteFile, 3, win::kErrorAccessDenied);

  form_->JoinProgramFile();

  EXPECT_EQ(rtl::IOResult(), 0);
  EXPECT_EQ(ProgramFile(), JoinedPayloads());
  EXPECT_EQ(ListHostDir(Target()), (std::vector<std::string>{"NALTrain.exe", "dat3"}));
  EXPECT_EQ(ReadHostFile(Target("dat3")), files_[2]);
}

}  // namespace
}  // namespace enginetest
