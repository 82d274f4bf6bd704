// naltep verify: an installation made by hand from a packed medium passes,
// and every way it can differ from the package is named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "naltep_fixture.h"
#include "support/tempdrive.h"
#include "tools/package.h"

namespace naltep_test {
namespace {

namespace fs = std::filesystem;
using Kind = naltep::Difference::Kind;
using testing::AllOf;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

// 5003 bytes: five parts of 715 bytes, then two of 714.
constexpr std::size_t kProgramSize = 5003;

// Matches kind, file and offset together. An offset left out must be 0, which is what kinds
// without a position in the file are expected to carry.
testing::Matcher<const naltep::Difference&> Is(Kind kind, const std::string& file,
                                               std::uint64_t offset = 0) {
  return AllOf(Field(&naltep::Difference::kind, kind), Field(&naltep::Difference::file, file),
               Field(&naltep::Difference::offset, offset));
}

// Each test starts from a packed medium and an installation made from it by InstallByHand, so
// naltep::Verify is judged against files that naltep did not install. Tests then change the target
// or the package and compare the reported differences or the built program's exit status and
// messages.
class VerifyTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteApplication(app_, drive_.Host("source"));
    const naltep::PackResult packed =
        naltep::Pack({drive_.Host("source"), drive_.Host("medium"), {}});
    ASSERT_TRUE(packed.ok()) << testing::PrintToString(packed.errors);
    Install();
  }

  // A fresh, correct installation.
  void Install() {
    // Clears what an earlier case added, such as a part file or a folder, which writing the files
    // again would leave.
    fs::remove_all(Target());
    InstallByHand(ReadHostFile(Package()), Target());
  }

  std::string Package() const { return drive_.Host("medium/NALTEP"); }
  std::string Target() const { return drive_.Host("NAL_TEP"); }
  std::string Target(const std::string& name) const { return Target() + "/" + name; }

  // Flipping one bit changes the byte whatever its value and keeps the file's size, so only a
  // comparison of contents finds it. An offset past the end throws from at().
  void FlipByte(const std::string& name, std::size_t offset) {
    Bytes bytes = ReadHostFile(Target(name));
    bytes.at(offset) ^= 0x01;
    WriteHostFile(Target(name), bytes);
  }

  RunResult RunVerify() {
    return RunProgram(NaltepBinary(), {"verify", Package(), Target()}, drive_.Root());
  }

  testsupport::TempDrive drive_;
  const Application app_ = MakeApplication(kProgramSize);
};

TEST_F(VerifyTest, ACorrectInstallationPassesWhateverElseTheDirectoryHolds) {
  // Files and folders that no package entry names must not count as differences, unlike a leftover
  // part file such as dat3 in the next test.
  WriteHostFile(Target("readme.txt"), std::string("not from the package"));
  fs::create_directory(Target("saves"));

  const naltep::VerifyResult result = naltep::Verify(Package(), Target());
  EXPECT_THAT(result.differences, IsEmpty());
  EXPECT_TRUE(result.ok());

  const RunResult run = RunVerify();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

TEST_F(VerifyTest, EachDifferenceIsNamedWithItsFileAndFirstDifferingByte) {
  const Bytes& program = app_.at("NALTrain.exe");
  // dat1 and dat2 are the same size; swapped, the first difference is
  // where their bytes first differ.
  const std::size_t swapOffset = static_cast<std::size_t>(
      std::mismatch(program.begin(), program.begin() + 715, program.begin() + 715).first -
      program.begin());

  struct Case {
    const char* what;
    std::function<void()> damage;
    Kind kind;
    std::string file;
    std::uint64_t offset;
  };
  // Offsets count from 0 in the whole installed file: byte 10 of the fifth part is 4 * 715 + 10 =
  // 2870. Where only the size differs, the offset is the shorter length: phone.2 cut from 250 to
  // 100 bytes gives 100, message.2 grown from 64 to 65 gives 64.
  const Case cases[] = {
      {"a changed byte in a named file", [&] { FlipByte("station.1", 2); }, Kind::kContent,
       "station.1", 2},
      {"a changed byte in the fifth part of the program",
       [&] { FlipByte("NALTrain.exe", 4 * 715 + 10); }, Kind::kContent, "NALTrain.exe",
       4 * 715 + 10},
      {"the last byte of the program", [&] { FlipByte("NALTrain.exe", kProgramSize - 1); },
       Kind::kContent, "NALTrain.exe", kProgramSize - 1},
      {"the first two parts swapped",
       [&] {
         // A copy, since program refers to the fixture's own data. The size stays 5003, so only
         // the order of the bytes tells the swap.
         Bytes swapped = program;
         std::swap_ranges(swapped.begin(), swapped.begin() + 715, swapped.begin() + 715);
         WriteHostFile(Target("NALTrain.exe"), swapped);
       },
       Kind::kContent, "NALTrain.exe", swapOffset},
      {"a file cut short", [&] { fs::resize_file(Target("phone.2"), 100); }, Kind::kContent,
       "phone.2", 100},
      {"a file one byte too long", [&] { fs::resize_file(Target("message.2"), 65); },
       Kind::kContent, "message.2", 64},
      {"an empty file that is not empty", [&] { WriteHostFile(Target("bu_mess.2"), "x"); },
       Kind::kContent, "bu_mess.2", 0},
      {"a file left empty", [&] { fs::resize_file(Target("NALdemo.hlp"), 0); }, Kind::kContent,
       "NALdemo.hlp", 0},
      {"a missing file", [&] { fs::remove(Target("Nal.cfg")); }, Kind::kMissing, "Nal.cfg", 0},
      {"a missing program", [&] { fs::remove(Target("NALTrain.exe")); }, Kind::kMissing,
       "NALTrain.exe", 0},
      {"a folder in place of a file",
       [&] {
         fs::remove(Target("phone.1"));
         fs::create_directory(Target("phone.1"));
       },
       Kind::kNotAFile, "phone.1", 0},
      {"a part file left behind", [&] { WriteHostFile(Target("dat3"), PartData(Pattern(3, 1))); },
       Kind::kLeftoverPart, "dat3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ElementsAre accepts exactly one difference, and damage left from the case before would add
    // another.
    Install();
    c.damage();

    const naltep::VerifyResult result = naltep::Verify(Package(), Target());
    EXPECT_FALSE(result.ok());
    EXPECT_THAT(result.differences, ElementsAre(Is(c.kind, c.file, c.offset)));

    const RunResult run = RunVerify();
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(Target() + ": " + c.file + ": "));
    // The other kinds have no byte to name, so only a content difference must show its offset in
    // the message.
    if (c.kind == Kind::kContent) {
      EXPECT_THAT(run.err, HasSubstr("byte " + std::to_string(c.offset)));
    }
  }
}

TEST_F(VerifyTest, SeveralDifferencesAreAllNamed) {
  // The expected list is ordered: named files and program by their place in the package, leftover
  // parts last. Byte 90 is the last of station.2's 91, and an empty part file counts too.
  fs::remove(Target("Nal.cfg"));
  FlipByte("NALTrain.exe", 0);
  FlipByte("station.2", 90);
  WriteHostFile(Target("dat1"), Bytes{});
  WriteHostFile(Target("dat7"), Bytes{});

  EXPECT_THAT(naltep::Verify(Package(), Target()).differences,
              ElementsAre(Is(Kind::kMissing, "Nal.cfg"), Is(Kind::kContent, "NALTrain.exe", 0),
                          Is(Kind::kContent, "station.2", 90), Is(Kind::kLeftoverPart, "dat1"),
                          Is(Kind::kLeftoverPart, "dat7")));
  const RunResult run = RunVerify();
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("5 differences"));
}

// The program file is the payloads alone: bytes that follow a payload in
// its part are not part of it.
TEST_F(VerifyTest, TrailingBytesOfPartsAreNotPartOfTheProgram) {
  std::vector<Bytes> entries;
  Bytes program;
  for (std::uint32_t i = 0; i < 17; ++i) {
    if (i < 4 || i > 10) {
      entries.push_back(Entry(Pattern(i, i)));
      continue;
    }
    // Entry 4, the first part, gets a 40-byte payload and 4 trailing bytes, 48 with the inner
    // length. The seven payloads add up to 490 bytes.
    const Bytes payload = Pattern(i * 10, i);
    program.insert(program.end(), payload.begin(), payload.end());
    entries.push_back(Entry(PartData(payload, Pattern(i, 100 + i))));
  }
  WriteHostFile(Package(), Concat(entries));
  Install();
  // Makes sure the installed program lacks the trailing bytes; otherwise a passing Verify would
  // prove nothing about them.
  ASSERT_EQ(ReadHostFile(Target("NALTrain.exe")), program);

  const naltep::VerifyResult result = naltep::Verify(Package(), Target());
  EXPECT_THAT(result.differences, IsEmpty());
  EXPECT_TRUE(result.ok());
}

TEST_F(VerifyTest, APackageThatWouldNotInstallCleanlyFailsEvenWhenTheFilesMatch) {
  const Bytes package = ReadHostFile(Package());
  // Leaves station.2 with 90 of its stated 91 bytes. The target still holds SetUp's installation
  // from the whole package; calling Install now would fail in DecodePackage.
  WriteHostFile(Package(), Bytes(package.begin(), package.end() - 1));

  const naltep::VerifyResult result = naltep::Verify(Package(), Target());
  EXPECT_THAT(result.differences, IsEmpty());
  EXPECT_FALSE(result.ok());
  const RunResult run = RunVerify();
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("entry 17 (station.2)"));
}

TEST_F(VerifyTest, BytesAfterTheLastEntryDoNotFailTheInstallation) {
  // Three bytes are too few for another length field. Install is not called again, as
  // DecodePackage accepts nothing after the last entry.
  WriteHostFile(Package(), Concat({ReadHostFile(Package()), Pattern(3, 1)}));
  EXPECT_TRUE(naltep::Verify(Package(), Target()).ok());
  EXPECT_EQ(RunVerify().status, 0);
}

TEST_F(VerifyTest, AMissingTargetDirectoryIsNamed) {
  fs::remove_all(Target());
  const naltep::VerifyResult result = naltep::Verify(Package(), Target());
  // One difference stands for the whole folder, instead of a missing file for each of the eleven.
  EXPECT_THAT(result.differences,
              ElementsAre(Field(&naltep::Difference::kind, Kind::kNotADirectory)));
  EXPECT_FALSE(result.ok());
  const RunResult run = RunVerify();
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(Target() + ": no such directory"));
}

}  // namespace
}  // namespace naltep_test
