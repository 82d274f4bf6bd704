// naltep pack: the package's layout, the split of the program file, and a
// medium that is either written whole or left as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "naltep_fixture.h"
#ifndef _WIN32
#include "support/scoped_tmpfs.h"
#endif
#include "support/tempdrive.h"
#include "tools/package.h"

namespace naltep_test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testsupport::ListHostDir;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

// What stands between a folder and a file name in the messages.
const std::string kSeparator = fs::path("/").make_preferred().string();

class PackTest : public testing::Test {
 protected:
  std::string Source() const { return drive_.Host("source"); }
  std::string Medium() const { return drive_.Host("medium"); }
  std::string Package() const { return Medium() + "/NALTEP"; }

  naltep::PackResult Pack(std::optional<std::string> setup = std::nullopt) {
    std::vector<naltep::MediumFile> files;
    if (setup) files.push_back({naltep::SetupFileName(*setup), *setup, "", true});
    return naltep::Pack({Source(), Medium(), files});
  }

  testsupport::TempDrive drive_;
};

TEST(PackSplitSizesTest, PartsAreAsEvenAsPossibleWithTheLargerFirst) {
  struct Case {
    std::uint64_t size;
    std::array<std::uint64_t, 7> parts;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0}},
      {1, {1, 0, 0, 0, 0, 0, 0}},
      {6, {1, 1, 1, 1, 1, 1, 0}},
      {7, {1, 1, 1, 1, 1, 1, 1}},
      {8, {2, 1, 1, 1, 1, 1, 1}},
      {13, {2, 2, 2, 2, 2, 2, 1}},
      {1000003, {142858, 142858, 142858, 142858, 142857, 142857, 142857}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(naltep::SplitSizes(c.size), c.parts) << "program of " << c.size << " bytes";
  }
}

// The bytes of the package, read without the tool: 17 entries in the order
// the setup program writes them, the part entries each a payload length and
// a payload, nothing after the last entry, and the payloads joined give the
// program file back.
TEST_F(PackTest, WritesTheEntriesInInstallationOrderWithTheProgramInSevenParts) {
  for (std::size_t programSize : {0, 1, 6, 7, 8, 13, 40001}) {
    SCOPED_TRACE("program of " + std::to_string(programSize) + " bytes");
    const Application app = MakeApplication(programSize, static_cast<std::uint32_t>(programSize));
    WriteApplication(app, Source());

    const naltep::PackResult result = Pack();
    ASSERT_TRUE(result.ok()) << testing::PrintToString(result.errors);

    const Bytes package = ReadHostFile(Package());
    EXPECT_EQ(result.packageSize, package.size());
    const std::vector<Bytes> entries = DecodePackage(package);
    ASSERT_EQ(entries.size(), 17u);
    const std::vector<std::string> named = {"NALdemo.hlp",
                                            "Nal.cfg",
                                            "bu_mess.1",
                                            "bu_mess.2",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "message.1",
                                            "message.2",
                                            "phone.1",
                                            "phone.2",
                                            "station.1",
                                            "station.2"};
    Bytes joined;
    std::vector<std::size_t> partSizes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!named[i].empty()) {
        EXPECT_EQ(entries[i], app.at(named[i])) << "entry " << i + 1;
        continue;
      }
      const Bytes payload = Payload(entries[i]);
      EXPECT_EQ(entries[i].size(), payload.size() + 4) << "no bytes after the payload";
      partSizes.push_back(payload.size());
      joined.insert(joined.end(), payload.begin(), payload.end());
    }
    EXPECT_EQ(joined, app.at("NALTrain.exe"));
    const auto split = naltep::SplitSizes(programSize);
    EXPECT_THAT(partSizes, ElementsAreArray(split.begin(), split.end()));
  }
}

// What pack writes, list reads back: every entry sound, named as the setup
// program names its file, with the sizes of the source files.
TEST_F(PackTest, ListReadsBackWhatPackWrote) {
  const Application app = MakeApplication(1000);
  WriteApplication(app, Source());
  ASSERT_TRUE(Pack().ok());

  const naltep::PackageReport report = naltep::ReadPackage(Package());
  EXPECT_TRUE(report.findings.empty());
  EXPECT_TRUE(report.InstallsCleanly());
  ASSERT_EQ(report.entries.size(), 17u);
  const auto split = naltep::SplitSizes(1000);
  for (const naltep::EntryInfo& entry : report.entries) {
    SCOPED_TRACE(entry.slot.name);
    ASSERT_TRUE(entry.IsComplete());
    if (entry.slot.part == 0) {
      EXPECT_EQ(static_cast<std::size_t>(entry.length), app.at(entry.slot.name).size());
    } else {
      const auto payload = split[static_cast<std::size_t>(entry.slot.part - 1)];
      ASSERT_TRUE(entry.HasValidPayload());
      EXPECT_EQ(static_cast<std::uint64_t>(*entry.payloadLength), payload);
      EXPECT_EQ(static_cast<std::uint64_t>(entry.length), payload + 4);
      EXPECT_EQ(entry.TrailingBytes(), 0u);
    }
  }
  EXPECT_EQ(report.ProgramFileSize(), 1000u);
}

TEST_F(PackTest, EveryMissingSourceFileIsNamedAndNothingIsWritten) {
  const Application app = MakeApplication(100);
  for (const auto& [missing, bytes] : app) {
    SCOPED_TRACE(missing);
    fs::remove_all(Source());
    fs::remove_all(Medium());
    WriteApplication(app, Source());
    fs::remove(Source() + "/" + missing);

    const naltep::PackResult result = Pack();
    EXPECT_FALSE(result.ok());
    EXPECT_THAT(result.errors, ElementsAre(HasSubstr(kSeparator + missing + ": missing")));
    EXPECT_FALSE(fs::exists(Medium()));
  }

  // Several at once are all named.
  WriteApplication(app, Source());
  fs::remove(Source() + "/Nal.cfg");
  fs::remove(Source() + "/station.1");
  fs::remove(Source() + "/NALTrain.exe");
  EXPECT_THAT(Pack().errors, ElementsAre(HasSubstr(kSeparator + "Nal.cfg: missing"),
                                         HasSubstr(kSeparator + "station.1: missing"),
                                         HasSubstr(kSeparator + "NALTrain.exe: missing")));

  // A source directory that is not there is one error, not eleven.
  fs::remove_all(Source());
  EXPECT_THAT(Pack().errors, ElementsAre(Source() + ": no such directory"));
  EXPECT_FALSE(fs::exists(Medium()));
}

#ifndef _WIN32
// The names are exact: a file whose name differs only in case is not taken.
// (Windows finds a name in any case.)
TEST_F(PackTest, SourceNamesMustMatchExactly) {
  WriteApplication(MakeApplication(10), Source());
  fs::rename(Source() + "/Nal.cfg", Source() + "/nal.cfg");
  EXPECT_THAT(Pack().errors, ElementsAre(HasSubstr(kSeparator + "Nal.cfg: missing")));
}
#endif

TEST_F(PackTest, ASourceThatIsNoFileOrTooLargeForAnEntryIsRefused) {
  WriteApplication(MakeApplication(10), Source());
  fs::remove(Source() + "/phone.2");
  fs::create_directory(Source() + "/phone.2");
  // Sparse files: their size is what counts, nothing of them is read.
  fs::resize_file(Source() + "/message.1", 0x80000000ull);
  fs::resize_file(Source() + "/NALTrain.exe", 7 * 0x7ffffffbull + 1);

  const naltep::PackResult result = Pack();
  EXPECT_THAT(result.errors,
              ElementsAre(HasSubstr(kSeparator + "message.1: 2147483648 bytes"),
                          HasSubstr(kSeparator + "phone.2: not a regular file"),
                          HasSubstr(kSeparator + "NALTrain.exe: 15032385502 bytes")));
  EXPECT_FALSE(fs::exists(Medium()));
}

// The largest program file whose parts still fit their entries is taken:
// checked on the sizes alone, with a medium that refuses every write so
// that nothing of the 15 GB is copied.
TEST_F(PackTest, TheLargestProgramThatFitsPassesTheSizeCheck) {
  WriteApplication(MakeApplication(10), Source());
  fs::resize_file(Source() + "/NALTrain.exe", 7 * 0x7ffffffbull);
  WriteHostFile(Medium(), std::string("a file where the medium should be"));

  const naltep::PackResult result = Pack();
  EXPECT_THAT(result.errors, ElementsAre(HasSubstr("cannot create the directory")));
}

TEST_F(PackTest, CreatesTheMediumDirectoryAndReplacesAnOldMedium) {
  WriteApplication(MakeApplication(30, 1), Source());
  const std::string nested = drive_.Host("discs/one/medium");
  ASSERT_TRUE(naltep::Pack({Source(), nested, {}}).ok());
  EXPECT_THAT(ListHostDir(nested), ElementsAre("NALTEP"));

  const Application second = MakeApplication(3000, 2);
  WriteApplication(second, Source());
  ASSERT_TRUE(naltep::Pack({Source(), nested, {}}).ok());
  EXPECT_THAT(ListHostDir(nested), ElementsAre("NALTEP"));
  const std::string target = drive_.Host("installed");
  InstallByHand(ReadHostFile(nested + "/NALTEP"), target);
  for (const auto& [name, bytes] : second) EXPECT_EQ(ReadHostFile(target + "/" + name), bytes);
}

TEST_F(PackTest, CopiesTheSetupProgramBesideThePackageAsAnExecutable) {
  WriteApplication(MakeApplication(50), Source());
  const Bytes setup = Pattern(5000, 77);
  WriteHostFile(drive_.Host("setup-build"), setup);
#ifndef _WIN32
  chmod(drive_.Host("setup-build").c_str(), 0600);
#endif

  ASSERT_TRUE(Pack(drive_.Host("setup-build")).ok());
  EXPECT_THAT(ListHostDir(Medium()), ElementsAre("NALTEP", "setup"));
  EXPECT_EQ(ReadHostFile(Medium() + "/setup"), setup);
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat((Medium() + "/setup").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
#endif
}

TEST_F(PackTest, AMissingSetupProgramStopsThePackBeforeAnythingIsWritten) {
  WriteApplication(MakeApplication(50), Source());
  const naltep::PackResult result = Pack(drive_.Host("no-such-setup"));
  EXPECT_THAT(result.errors, ElementsAre(HasSubstr("no-such-setup: missing")));
  EXPECT_FALSE(fs::exists(Medium()));
}

#ifndef _WIN32
// A disk that fills while the package is written: the old medium stays as
// it was, and no temporary file is left.
TEST_F(PackTest, AFailedWriteLeavesTheOldMediumAndNoTemporaryFile) {
  testsupport::ScopedTmpfs tmpfs(Medium(), 256);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why();
  WriteApplication(MakeApplication(100, 1), Source());
  const Bytes setup = Pattern(1000, 5);
  WriteHostFile(drive_.Host("setup-build"), setup);
  ASSERT_TRUE(Pack(drive_.Host("setup-build")).ok());
  const Bytes oldPackage = ReadHostFile(Package());

  WriteApplication(MakeApplication(1024 * 1024, 2), Source());
  WriteHostFile(drive_.Host("setup-build"), Pattern(2000, 6));
  const naltep::PackResult result = Pack(drive_.Host("setup-build"));
  EXPECT_THAT(result.errors, ElementsAre(HasSubstr("cannot write " + Package())));

  EXPECT_THAT(ListHostDir(Medium()), ElementsAre("NALTEP", "setup"));
  EXPECT_EQ(ReadHostFile(Package()), oldPackage);
  EXPECT_EQ(ReadHostFile(Medium() + "/setup"), setup);
}

// The setup program is written after the package: when it does not fit,
// the new package must not take the place of the old one either.
TEST_F(PackTest, ASetupProgramThatDoesNotFitLeavesTheOldMedium) {
  testsupport::ScopedTmpfs tmpfs(Medium(), 256);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why();
  WriteApplication(MakeApplication(100, 1), Source());
  ASSERT_TRUE(Pack().ok());
  const Bytes oldPackage = ReadHostFile(Package());

  WriteApplication(MakeApplication(50 * 1024, 2), Source());
  WriteHostFile(drive_.Host("setup-build"), Pattern(512 * 1024, 6));
  const naltep::PackResult result = Pack(drive_.Host("setup-build"));
  EXPECT_THAT(result.errors,
              ElementsAre(HasSubstr("cannot write " + (fs::path(Medium()) / "setup").string())));

  EXPECT_THAT(ListHostDir(Medium()), ElementsAre("NALTEP"));
  EXPECT_EQ(ReadHostFile(Package()), oldPackage);
}
#endif

}  // namespace
}  // namespace naltep_test
