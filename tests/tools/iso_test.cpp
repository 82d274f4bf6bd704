// Disc images: naltep pack --iso, and list and verify reading the package on
// a disc. The Windows build has no libisofs and says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "naltep_fixture.h"
#include "support/tempdrive.h"
#include "tools/iso.h"

namespace naltep_test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

class IsoTest : public testing::Test {
 protected:
  RunResult Naltep(const std::vector<std::string>& args) {
    return RunProgram(NaltepBinary(), args, drive_.Root());
  }
  std::string Host(const std::string& relative) const { return drive_.Host(relative); }

  testsupport::TempDrive drive_;
};

#ifdef _WIN32

TEST_F(IsoTest, DiscImagesNeedTheLinuxBuild) {
  WriteApplication(MakeApplication(100), Host("source"));
  RunResult run = Naltep({"pack", "--iso", "--no-setup", Host("source"), Host("disc.iso")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("disc images need the Linux build of naltep"));
  EXPECT_FALSE(fs::exists(Host("disc.iso")));

  WriteHostFile(Host("disc.iso"), Pattern(4096, 1));
  for (const std::string& package : {Host("disc.iso"), Host("disc.iso") + ":NALTEP"}) {
    run = Naltep({"list", package});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("disc images need the Linux build of naltep"));
  }
}

#else

// A disc's blocks; its volume descriptors start at block 16.
constexpr std::ptrdiff_t kBlockSize = 2048;
constexpr std::ptrdiff_t kFirstDescriptor = 16 * kBlockSize;

// The bytes of the file `name` on the disc `image`; the test fails when the
// disc does not hold it.
Bytes OnDisc(const std::string& image, const std::string& name) {
  const naltep::iso::ImagePackage file({image, name});
  EXPECT_EQ(file.Error(), "");
  return file.Error().empty() ? ReadHostFile(file.Path()) : Bytes();
}

// The volume label as the ISO 9660 volume descriptor holds it.
std::string Label(const Bytes& image) {
  constexpr std::ptrdiff_t kLabelOffset = kFirstDescriptor + 40;
  std::string label(image.begin() + kLabelOffset, image.begin() + kLabelOffset + 32);
  return label.substr(0, label.find_last_not_of(' ') + 1);
}

// The same files give the same image, byte for byte, though they are other
// copies with other times; the disc holds the medium a plain pack lays out.
TEST_F(IsoTest, AnImageHoldsTheMediumAndIsTheSameEachTime) {
  WriteApplication(MakeApplication(5000), Host("source"));
  const Bytes setup = Pattern(3000, 7);
  WriteHostFile(Host("setup.exe"), setup);

  RunResult run =
      Naltep({"pack", "--iso", "--setup", Host("setup.exe"), Host("source"), Host("a.iso")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, StartsWith("wrote " + Host("a.iso")));

  // Made again a moment later, from other copies of the files, and a few
  // times over, since what could differ (the order of files in a folder, an
  // address in memory) may differ only now and then.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  fs::copy(Host("source"), Host("copy"));
  for (const fs::directory_entry& file : fs::directory_iterator(Host("copy"))) {
    fs::last_write_time(file.path(), fs::file_time_type::clock::now() - std::chrono::hours(100));
  }
  const Bytes image = ReadHostFile(Host("a.iso"));
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    run = Naltep({"pack", "--iso", "--setup", Host("setup.exe"), Host("copy"), Host("b.iso")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadHostFile(Host("b.iso")) == image) << "the images differ";
  }
  EXPECT_EQ(Label(image), "NALTEP");

  run = Naltep({"pack", "--setup", Host("setup.exe"), Host("source"), Host("medium")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(OnDisc(Host("a.iso"), "NALTEP"), ReadHostFile(Host("medium/NALTEP")));
  EXPECT_EQ(OnDisc(Host("a.iso"), "setup.exe"), setup);
  const std::string autorun = "[autorun]\r\nopen=setup.exe\r\nicon=setup.exe\r\n";
  EXPECT_EQ(OnDisc(Host("a.iso"), "autorun.inf"), Bytes(autorun.begin(), autorun.end()));

  // A disc for the Linux program has no autorun.inf; a label of its own.
  WriteHostFile(Host("setup"), setup);
  run = Naltep({"pack", "--iso", "--label=DISC_2", "--setup", Host("setup"), Host("source"),
                Host("linux.iso")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Label(ReadHostFile(Host("linux.iso"))), "DISC_2");
  EXPECT_EQ(OnDisc(Host("linux.iso"), "setup"), setup);
  EXPECT_NE(naltep::iso::ImagePackage({Host("linux.iso"), "autorun.inf"}).Error(), "");
}

TEST_F(IsoTest, LabelsThatIso9660DoesNotAllowAreRefused) {
  WriteApplication(MakeApplication(100), Host("source"));
  for (const std::string& label : {std::string(), std::string("naltep"), std::string("NAL TEP"),
                                   std::string("NAL-TEP"), std::string(33, 'A')}) {
    SCOPED_TRACE(label);
    const RunResult run =
        Naltep({"pack", "--iso", "--no-setup", "--label", label, Host("source"), Host("disc.iso")});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("the volume label '" + label + "' is not one ISO 9660 allows"));
    EXPECT_FALSE(fs::exists(Host("disc.iso")));
  }
  const RunResult run =
      Naltep({"pack", "--label", "DISC", "--no-setup", Host("source"), Host("medium")});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("--label is for a disc image (--iso)"));
}

TEST_F(IsoTest, ListAndVerifyReadThePackageOnADisc) {
  const Application app = MakeApplication(2000);
  WriteApplication(app, Host("source"));
  RunResult run = Naltep({"pack", "--iso", "--no-setup", Host("source"), Host("disc.ISO")});
  ASSERT_EQ(run.status, 0) << run.err;

  for (const std::string& package : {Host("disc.ISO"), Host("disc.ISO") + ":NALTEP"}) {
    SCOPED_TRACE(package);
    run = Naltep({"list", package});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (const auto& [name, bytes] : app) EXPECT_THAT(run.out, HasSubstr(name));
    EXPECT_THAT(run.out, HasSubstr(package + ": 17 entries"));
  }

  InstallByHand(OnDisc(Host("disc.ISO"), "NALTEP"), Host("NAL_TEP"));
  run = Naltep({"verify", Host("disc.ISO"), Host("NAL_TEP")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("holds exactly what " + Host("disc.ISO") + " installs"));

  WriteHostFile(Host("NAL_TEP/phone.1"), std::string("changed"));
  run = Naltep({"verify", Host("disc.ISO"), Host("NAL_TEP")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("phone.1: "));
}

// Replaces every `from` in `bytes` by `to`, which is as long.
void ReplaceAll(Bytes& bytes, const Bytes& from, const Bytes& to) {
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), from.begin(), from.end())) != bytes.end();) {
    at = std::copy(to.begin(), to.end(), at);
  }
}

// What list and verify say of a damaged disc: the image's name, why, and
// exit status 1.
TEST_F(IsoTest, DamagedImagesAreRefusedByListAndVerify) {
  WriteApplication(MakeApplication(100000), Host("source"));
  RunResult run =
      Naltep({"pack", "--iso", "--label", "DISC", "--no-setup", Host("source"), Host("good.iso")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes image = ReadHostFile(Host("good.iso"));
  const Bytes package = OnDisc(Host("good.iso"), "NALTEP");
  const auto packageAt = static_cast<std::size_t>(
      std::search(image.begin(), image.end(), package.begin(), package.begin() + 64) -
      image.begin());
  ASSERT_LT(packageAt, image.size());

  // No file NALTEP: its names (ISO 9660, Rock Ridge, Joliet) changed.
  Bytes renamed = image;
  ReplaceAll(renamed, {'N', 'A', 'L', 'T', 'E', 'P'}, {'N', 'A', 'L', 'T', 'E', 'Q'});
  ReplaceAll(renamed, {0, 'E', 0, 'P'}, {0, 'E', 0, 'Q'});

  const struct {
    const char* name;
    Bytes bytes;
    const char* says;
  } cases[] = {
      {"empty.iso", {}, "not a disc image that can be read"},
      {"system-area-only.iso", Bytes(image.begin(), image.begin() + kFirstDescriptor),
       "not a disc image that can be read"},
      {"garbage.iso", Pattern(image.size(), 3), "not a disc image that can be read"},
      {"cut-in-package.iso", Bytes(image.begin(), image.begin() + packageAt + package.size() / 2),
       "cannot read NALTEP from the disc"},
      {"renamed.iso", renamed, "the disc holds no file NALTEP"},
  };
  fs::create_directory(Host("NAL_TEP"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(Host(c.name), c.bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", Host(c.name)},
          std::vector<std::string>{"verify", Host(c.name), Host("NAL_TEP")}}) {
      run = Naltep(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_THAT(run.err, StartsWith("naltep: " + Host(c.name) + ": " + c.says));
      EXPECT_EQ(run.out, "");
    }
  }
  run = Naltep({"list", Host("missing.iso")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, StartsWith("naltep: " + Host("missing.iso") + ": "));
}

// However an image is cut short, a package read from it is either the whole
// package or refused, never some other bytes.
TEST_F(IsoTest, ACutImageGivesTheWholePackageOrNone) {
  WriteApplication(MakeApplication(20000), Host("source"));
  const RunResult run = Naltep({"pack", "--iso", "--no-setup", Host("source"), Host("good.iso")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes image = ReadHostFile(Host("good.iso"));
  const Bytes package = OnDisc(Host("good.iso"), "NALTEP");
  for (std::size_t size = 0; size < image.size(); size += 1000) {
    SCOPED_TRACE(size);
    WriteHostFile(Host("cut.iso"), Bytes(image.begin(), image.begin() + size));
    const naltep::iso::ImagePackage read({Host("cut.iso"), "NALTEP"});
    if (read.Error().empty()) {
      EXPECT_EQ(ReadHostFile(read.Path()), package);
    } else {
      EXPECT_THAT(read.Error(), StartsWith(Host("cut.iso") + ": "));
    }
  }
}

#endif

}  // namespace
}  // namespace naltep_test
