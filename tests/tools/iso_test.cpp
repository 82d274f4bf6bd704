// Disc images: naltep pack --iso, and list and verify reading the package on
// a disc and checking the disc as each of its readers sees it, cross-checked
// with bsdtar (libarchive). The Windows build writes no image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "naltep_fixture.h"
#include "support/tempdrive.h"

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

// naltep.exe writes no image; a file that holds none is a package, whatever
// its name.
TEST_F(IsoTest, DiscImagesAreWrittenByTheLinuxBuild) {
  WriteApplication(MakeApplication(100), Host("source"));
  RunResult run = Naltep({"pack", "--iso", "--no-setup", Host("source"), Host("disc.iso")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("disc images are written by the Linux build of naltep"));
  EXPECT_FALSE(fs::exists(Host("disc.iso")));

  run = Naltep({"pack", "--no-setup", Host("source"), Host("medium")});
  ASSERT_EQ(run.status, 0) << run.err;
  fs::copy_file(Host("medium/NALTEP"), Host("package.iso"));
  run = Naltep({"list", Host("package.iso")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("no ISO 9660 volume descriptor at block 16, so no disc image"));
  EXPECT_THAT(run.out, HasSubstr("17 entries"));
}

#else

// A disc's blocks; its volume descriptors start at block 16, the primary one
// first, then Joliet's.
constexpr std::ptrdiff_t kBlockSize = 2048;
constexpr std::ptrdiff_t kFirstDescriptor = 16 * kBlockSize;
constexpr std::ptrdiff_t kJolietDescriptor = 17 * kBlockSize;
// In a volume descriptor: the volume's size in blocks, its creation time
// (which blkid shows as the volume's UUID) and its root folder's record.
constexpr std::ptrdiff_t kVolumeBlocksAt = 80;
constexpr std::ptrdiff_t kCreatedAt = 813;
constexpr std::ptrdiff_t kRootRecordAt = 156;

// The views of a disc as bsdtar (libarchive) reads them, Linux's (Rock
// Ridge), Windows' (Joliet) and the bare ISO 9660 names, with the names
// each gives NALTEP, setup.exe and autorun.inf.
const struct {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> files;
} kViews[] = {
    {"Rock Ridge", {}, {"NALTEP", "setup.exe", "autorun.inf"}},
    {"Joliet", {"--options", "iso9660:!rockridge"}, {"NALTEP", "setup.exe", "autorun.inf"}},
    {"ISO 9660",
     {"--options", "iso9660:!rockridge,iso9660:!joliet"},
     {"NALTEP", "SETUP.EXE", "AUTORUN.INF"}},
};

// The bytes of the file `name` on the disc `image` as bsdtar reads it in
// `view`; the test fails when bsdtar cannot read them.
Bytes OnDisc(const std::string& image, const std::string& name,
             const std::vector<std::string>& view = {}) {
  std::vector<std::string> args = view;
  args.insert(args.end(), {"-xOf", image, name});
  const RunResult run = RunProgram("bsdtar", args, fs::path(image).parent_path().string());
  EXPECT_EQ(run.status, 0) << "bsdtar " << image << " " << name << ": " << run.err;
  return Bytes(run.out.begin(), run.out.end());
}

// The volume label as the ISO 9660 volume descriptor holds it.
std::string Label(const Bytes& image) {
  constexpr std::ptrdiff_t kLabelOffset = kFirstDescriptor + 40;
  std::string label(image.begin() + kLabelOffset, image.begin() + kLabelOffset + 32);
  return label.substr(0, label.find_last_not_of(' ') + 1);
}

std::uint32_t Le32At(const Bytes& bytes, std::ptrdiff_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// A 32-bit number in both byte orders, as the descriptors and records hold
// it.
void PutBoth32(Bytes& bytes, std::ptrdiff_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    bytes[at + 7 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The same files give the same image, byte for byte, though they are other
// copies with other times; the disc holds the medium a plain pack lays out,
// as each of its readers sees it.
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
  const std::string autorun = "[autorun]\r\nopen=setup.exe\r\nicon=setup.exe\r\n";
  for (const auto& view : kViews) {
    SCOPED_TRACE(view.name);
    EXPECT_EQ(OnDisc(Host("a.iso"), view.files[0], view.options),
              ReadHostFile(Host("medium/NALTEP")));
    EXPECT_EQ(OnDisc(Host("a.iso"), view.files[1], view.options), setup);
    EXPECT_EQ(OnDisc(Host("a.iso"), view.files[2], view.options), Text(autorun));
  }

  // A disc for the Linux program has its autorun.sh instead; a label of its
  // own.
  WriteHostFile(Host("setup"), setup);
  run = Naltep({"pack", "--iso", "--label=DISC_2", "--setup", Host("setup"), Host("source"),
                Host("linux.iso")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Label(ReadHostFile(Host("linux.iso"))), "DISC_2");
  EXPECT_EQ(OnDisc(Host("linux.iso"), "setup"), setup);
  run = RunProgram("bsdtar", {"-tf", Host("linux.iso")}, drive_.Root());
  EXPECT_EQ(run.out, ".\nautorun.sh\nNALTEP\nsetup\n");
}

// The image ends in zeros, as burning tools pad a disc, counted in its
// volume; its volume time, which is also its UUID, follows from what the
// disc holds: the same for the same files, another for others.
TEST_F(IsoTest, AnImageIsPaddedAndItsUuidFollowsItsContent) {
  WriteApplication(MakeApplication(5000), Host("source"));
  WriteApplication(MakeApplication(5000, 2), Host("other"));
  RunResult run = Naltep({"pack", "--iso", "--no-setup", Host("source"), Host("a.iso")});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Naltep({"pack", "--iso", "--no-setup", Host("other"), Host("b.iso")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes a = ReadHostFile(Host("a.iso"));
  const Bytes b = ReadHostFile(Host("b.iso"));

  EXPECT_EQ(a.size(), Le32At(a, kFirstDescriptor + kVolumeBlocksAt) * std::size_t{kBlockSize});
  constexpr std::ptrdiff_t kPadding = 150 * kBlockSize;
  EXPECT_TRUE(
      std::all_of(a.end() - kPadding, a.end(), [](std::uint8_t byte) { return byte == 0; }));

  const auto uuid = [&](const std::string& image) {
    run = RunProgram("blkid", {"-p", "-o", "value", "-s", "UUID", image}, drive_.Root());
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  };
  const auto created = [](const Bytes& image) {
    return std::string(image.begin() + kFirstDescriptor + kCreatedAt,
                       image.begin() + kFirstDescriptor + kCreatedAt + 16);
  };
  EXPECT_NE(uuid(Host("a.iso")), uuid(Host("b.iso")));
  EXPECT_NE(created(a), created(b));
  EXPECT_THAT(created(a), testing::MatchesRegex("20[01][0-9]{13}"));
  EXPECT_EQ(created(a), std::string(a.begin() + kJolietDescriptor + kCreatedAt,
                                    a.begin() + kJolietDescriptor + kCreatedAt + 16));
  run = Naltep({"pack", "--iso", "--no-setup", Host("source"), Host("again.iso")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(uuid(Host("again.iso")), uuid(Host("a.iso")));
}

TEST_F(IsoTest, LabelsThatIso9660DoesNotAllowAreRefused) {
  WriteApplication(MakeApplication(100), Host("source"));
  for (const std::string& label : {std::string(), std::string("naltep"), std::string("NAL TEP"),
                                   std::string("NAL-TEP"), std::string(33, 'A')}) {
    SCOPED_TRACE(label);
    const RunResult run =
        Naltep({"pack", "--iso", "--no-setup", "--label", label, Host("source"), Host("disc.iso")});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("the volume label '" + label + "' is not one ISO 9660 allows"));
    EXPECT_FALSE(fs::exists(Host("disc.iso")));
  }
  const RunResult run =
      Naltep({"pack", "--label", "DISC", "--no-setup", Host("source"), Host("medium")});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("--label is for a disc image (--iso)"));
}

// An image is told by its content, whatever its name: one named
// "disc.img" is read as a disc, a package named "NALTEP.iso" as a package.
TEST_F(IsoTest, ListAndVerifyReadThePackageOnADisc) {
  const Application app = MakeApplication(2000);
  WriteApplication(app, Host("source"));
  for (const char* name : {"disc.ISO", "disc.img", "disc"}) {
    RunResult run = Naltep({"pack", "--iso", "--no-setup", Host("source"), Host(name)});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& package : {Host(name), Host(name) + ":NALTEP"}) {
      SCOPED_TRACE(package);
      run = Naltep({"list", package});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      for (const auto& [file, bytes] : app) EXPECT_THAT(run.out, HasSubstr(file));
      EXPECT_THAT(run.out, HasSubstr(package + ": 17 entries"));
    }
  }

  InstallByHand(OnDisc(Host("disc.ISO"), "NALTEP"), Host("NAL_TEP"));
  RunResult run = Naltep({"verify", Host("disc.img"), Host("NAL_TEP")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("holds exactly what " + Host("disc.img") + " installs"));

  WriteHostFile(Host("NAL_TEP/phone.1"), std::string("changed"));
  run = Naltep({"verify", Host("disc.ISO"), Host("NAL_TEP")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("phone.1: "));

  run = Naltep({"pack", "--no-setup", Host("source"), Host("medium")});
  ASSERT_EQ(run.status, 0) << run.err;
  fs::copy_file(Host("medium/NALTEP"), Host("NALTEP.iso"));
  run = Naltep({"list", Host("NALTEP.iso")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "naltep: " + Host("NALTEP.iso") +
                         ": warning: no ISO 9660 volume descriptor at block 16, so no disc image; "
                         "read as a package\n");
  EXPECT_THAT(run.out, HasSubstr("17 entries"));
}

// A disc made by another tool, with folders, names that ISO 9660 shortens
// and Joliet holds in full, and a path longer than a file name may be: each
// view names the same files, and a package deep inside is read where it
// lies. Folders deeper than the reader goes are refused.
TEST_F(IsoTest, ADiscWithFoldersAndLongNamesIsReadInEveryView) {
  WriteApplication(MakeApplication(3000), Host("source"));
  RunResult run = Naltep({"pack", "--no-setup", Host("source"), Host("medium")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string euros;
  for (int i = 0; i < 30; ++i) euros += "\u20ac";
  const std::string deep = euros + "/" + euros + "/" + euros;
  fs::create_directories(Host("disc/" + deep));
  fs::create_directories(Host("disc/lib/plugins/platforms"));
  fs::copy_file(Host("medium/NALTEP"), Host("disc/NALTEP"));
  fs::copy_file(Host("medium/NALTEP"), Host("disc/" + deep + "/NALTEP"));
  WriteHostFile(Host("disc/lib/libQt6Widgets.so.6"), Pattern(5000, 1));
  WriteHostFile(Host("disc/lib/libicudata.so.72"), Pattern(7000, 2));
  WriteHostFile(Host("disc/lib/plugins/platforms/libqxcb.so"), Pattern(300, 3));
  run = RunProgram("xorriso",
                   {"-as", "mkisofs", "-input-charset", "UTF-8", "-output-charset", "UTF-8", "-R",
                    "-J", "-o", Host("disc.iso"), Host("disc")},
                   drive_.Root());
  ASSERT_EQ(run.status, 0) << run.err;

  const std::string member = Host("disc.iso") + ":" + deep + "/NALTEP";
  ASSERT_GT(member.size(), 249u);
  for (const std::string& package : {Host("disc.iso"), member}) {
    SCOPED_TRACE(package);
    run = Naltep({"list", package});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out, HasSubstr(package + ": 17 entries"));
  }
  EXPECT_EQ(OnDisc(Host("disc.iso"), deep + "/NALTEP"), ReadHostFile(Host("medium/NALTEP")));

  // Folders 70 deep, none moved aside (-D): read no deeper than 64.
  std::string folders = "deep";
  for (int i = 0; i < 70; ++i) folders += "/d";
  fs::create_directories(Host(folders));
  fs::copy_file(Host("medium/NALTEP"), Host("deep/NALTEP"));
  run = RunProgram("xorriso",
                   {"-as", "mkisofs", "-R", "-J", "-D", "-o", Host("deep.iso"), Host("deep")},
                   drive_.Root());
  ASSERT_EQ(run.status, 0) << run.err;
  run = Naltep({"list", Host("deep.iso")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("folders more than 64 deep; not read"));
}

// Replaces every `from` in `bytes` by `to`, which is as long.
void ReplaceAll(Bytes& bytes, const Bytes& from, const Bytes& to) {
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), from.begin(), from.end())) != bytes.end();) {
    at = std::copy(to.begin(), to.end(), at);
  }
}

// What list and verify say of a damaged disc: the image's name, why, and
// exit status 1, in bounded time; what an independent reader says of it.
TEST_F(IsoTest, DamagedImagesAreRefusedByListAndVerify) {
  WriteApplication(MakeApplication(100000), Host("source"));
  WriteHostFile(Host("setup.exe"), Pattern(3000, 9));
  RunResult run = Naltep({"pack", "--iso", "--label", "DISC", "--setup", Host("setup.exe"),
                          Host("source"), Host("good.iso")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes image = ReadHostFile(Host("good.iso"));
  const Bytes package = OnDisc(Host("good.iso"), "NALTEP");
  const auto packageAt = static_cast<std::size_t>(
      std::search(image.begin(), image.end(), package.begin(), package.begin() + 64) -
      image.begin());
  ASSERT_LT(packageAt, image.size());
  const std::uint32_t blocks = Le32At(image, kFirstDescriptor + kVolumeBlocksAt);
  ASSERT_GT(blocks, 151u) << "no padding at the end of the image";

  // No file NALTEP: its names (ISO 9660, Rock Ridge, Joliet) changed.
  Bytes renamed = image;
  ReplaceAll(renamed, Text("NALTEP"), Text("NALTEQ"));
  ReplaceAll(renamed, {0, 'E', 0, 'P'}, {0, 'E', 0, 'Q'});

  // Cut by one block, or cut into the last file's data.
  const std::ptrdiff_t dataEnd = (blocks - 150) * kBlockSize;
  const Bytes cutByOne(image.begin(), image.end() - kBlockSize);
  const Bytes cutInFile(image.begin(), image.begin() + dataEnd - kBlockSize);

  // Windows' record of NALTEP points at setup.exe's data, or at its place
  // with NALTEP's size.
  const std::ptrdiff_t jolietPackage = RecordOf(image, Ucs2("NALTEP"));
  const std::ptrdiff_t jolietSetup = RecordOf(image, Ucs2("setup.exe"));
  Bytes jolietElsewhere = image;
  std::copy(image.begin() + jolietSetup + 2, image.begin() + jolietSetup + 18,
            jolietElsewhere.begin() + jolietPackage + 2);
  Bytes jolietOtherBytes = image;
  std::copy(image.begin() + jolietSetup + 2, image.begin() + jolietSetup + 10,
            jolietOtherBytes.begin() + jolietPackage + 2);

  // setup.exe made a folder that is the root folder again: in the Joliet
  // tree, and in the ISO 9660 tree with its Rock Ridge mode.
  const auto loop = [&](std::ptrdiff_t record, std::ptrdiff_t root) {
    Bytes bytes = image;
    std::copy(image.begin() + root + 2, image.begin() + root + 18, bytes.begin() + record + 2);
    bytes[record + 25] |= 2;
    const Bytes px = {'P', 'X'};
    const auto mode = std::search(bytes.begin() + record, bytes.begin() + record + bytes[record],
                                  px.begin(), px.end());
    if (mode != bytes.begin() + record + bytes[record])
      PutBoth32(bytes, mode - bytes.begin() + 4, 040555);
    return bytes;
  };
  const Bytes jolietLoop = loop(jolietSetup, kJolietDescriptor + kRootRecordAt);
  const Bytes isoLoop =
      loop(RecordOf(image, Text("SETUP.EXE;1")), kFirstDescriptor + kRootRecordAt);

  const std::string blocksText = std::to_string(blocks);
  // setup.exe's data comes last.
  const std::string cutInFileSays =
      "the image ends at block " + std::to_string(dataEnd / kBlockSize - 1) +
      ", but setup.exe needs blocks up to " + std::to_string(dataEnd / kBlockSize);
  const struct {
    const char* name;
    Bytes bytes;
    const char* says;
    bool bsdtarFails;  // an independent reader also finds the damage
  } cases[] = {
      {"not-an-iso.img", Pattern(image.size(), 3), nullptr, false},
      {"cut-by-one-block.iso", cutByOne, "the image ends at block ", false},
      {"cut-in-setup.iso", cutInFile, cutInFileSays.c_str(), true},
      {"cut-in-package.iso", Bytes(image.begin(), image.begin() + packageAt + package.size() / 2),
       "NALTEP is not wholly in the image", true},
      {"renamed.iso", renamed, "the disc holds no file NALTEP", false},
      {"joliet-elsewhere.iso", jolietElsewhere,
       "NALTEP: Windows (Joliet) reads 3000 bytes, Linux (Rock Ridge) ", false},
      {"joliet-other-bytes.iso", jolietOtherBytes,
       "NALTEP: Windows (Joliet) reads other bytes than Linux (Rock Ridge)", false},
      {"joliet-loop.iso", jolietLoop, "Windows (Joliet): setup.exe leads back to a folder", false},
      {"iso-loop.iso", isoLoop, "ISO 9660: setup.exe leads back to a folder", true},
  };
  fs::create_directory(Host("NAL_TEP"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(Host(c.name), c.bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", Host(c.name)},
          std::vector<std::string>{"verify", Host(c.name), Host("NAL_TEP")}}) {
      std::vector<std::string> bounded = {"20", NaltepBinary()};
      bounded.insert(bounded.end(), args.begin(), args.end());
      run = RunProgram("timeout", bounded, drive_.Root());
      EXPECT_EQ(run.status, 1) << run.err;
      if (c.says) {
        EXPECT_THAT(run.err, HasSubstr("naltep: " + Host(c.name) + ": " + c.says));
      } else {
        // Not an image, so a package, and a broken one.
        EXPECT_THAT(run.err, HasSubstr("would not install this package cleanly"));
      }
    }
    if (c.bsdtarFails) {
      run = RunProgram("bsdtar", {"-xOf", Host(c.name)}, drive_.Root());
      EXPECT_NE(run.status, 0);
    }
  }
  // Each view as bsdtar reads it: Windows' NALTEP is not Linux's.
  EXPECT_NE(OnDisc(Host("joliet-other-bytes.iso"), kViews[1].files[0], kViews[1].options),
            OnDisc(Host("joliet-other-bytes.iso"), kViews[0].files[0], kViews[0].options));

  run = Naltep({"list", Host("cut-by-one-block.iso")});
  EXPECT_THAT(run.err, HasSubstr("the image ends at block " + std::to_string(blocks - 1) +
                                 ", but its volume has " + blocksText + " blocks"));
  run = Naltep({"list", Host("missing.iso")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, StartsWith("naltep: " + Host("missing.iso") + ": "));
}

// Whatever a path names, list and verify end: a FIFO is no package and no
// image, and is never opened.
TEST_F(IsoTest, AFifoIsRefusedUnread) {
  ASSERT_EQ(::mkfifo(Host("x.iso").c_str(), 0600), 0);
  fs::create_directory(Host("target"));
  for (const std::string& package : {Host("x.iso"), Host("x.iso") + ":NALTEP"}) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list", package}, {"verify", package, Host("target")}}) {
      SCOPED_TRACE(command[0] + " " + package);
      std::vector<std::string> args{"20", NaltepBinary()};
      args.insert(args.end(), command.begin(), command.end());
      const RunResult run = RunProgram("timeout", args, drive_.Root());
      EXPECT_EQ(run.status, 1);
      EXPECT_THAT(run.err, StartsWith("naltep: " + package + ": "));
    }
  }
}

// However an image is cut short, list refuses it.
TEST_F(IsoTest, EveryCutImageIsRefused) {
  WriteApplication(MakeApplication(20000), Host("source"));
  RunResult run = Naltep({"pack", "--iso", "--no-setup", Host("source"), Host("good.iso")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes image = ReadHostFile(Host("good.iso"));
  for (std::size_t size = 0; size < image.size(); size += 3001) {
    SCOPED_TRACE(size);
    WriteHostFile(Host("cut.iso"), Bytes(image.begin(), image.begin() + size));
    run = Naltep({"list", Host("cut.iso")});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, testing::Not(HasSubstr("installs it cleanly")));
  }
}

// SOURCE_DATE_EPOCH, the reproducible-builds convention, gives the
// volume's time and so its UUID; a value that is no time is refused.
TEST_F(IsoTest, SourceDateEpochGivesTheVolumeTime) {
  WriteApplication(MakeApplication(500), Host("source"));
  RunResult run = RunProgram("env",
                             {"SOURCE_DATE_EPOCH=1700000000", NaltepBinary(), "pack", "--iso",
                              "--no-setup", Host("source"), Host("a.iso")},
                             drive_.Root());
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes image = ReadHostFile(Host("a.iso"));
  for (const std::ptrdiff_t descriptor : {kFirstDescriptor, kJolietDescriptor}) {
    EXPECT_EQ(std::string(image.begin() + descriptor + kCreatedAt,
                          image.begin() + descriptor + kCreatedAt + 16),
              "2023111422132000");
  }
  run = RunProgram("env",
                   {"SOURCE_DATE_EPOCH=yesterday", NaltepBinary(), "pack", "--iso", "--no-setup",
                    Host("source"), Host("b.iso")},
                   drive_.Root());
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("SOURCE_DATE_EPOCH is 'yesterday', not a number of seconds"));
  EXPECT_FALSE(fs::exists(Host("b.iso")));
}

// The smallest PE32 program that signing tools take: headers only.
Bytes TinyWindowsProgram() {
  Bytes pe(512, 0);
  const auto put = [&](std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) pe[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  pe[0] = 'M';
  pe[1] = 'Z';
  put(0x3c, 64, 4);
  std::copy_n("PE\0\0", 4, pe.begin() + 64);
  put(68, 0x14c, 2);      // i386
  put(68 + 16, 0xe0, 2);  // the optional header's size
  put(68 + 18, 0x102, 2);
  constexpr std::size_t kOptional = 88;
  put(kOptional, 0x10b, 2);  // PE32
  put(kOptional + 28, 0x400000, 4);
  put(kOptional + 32, 4096, 4);
  put(kOptional + 36, 512, 4);
  put(kOptional + 40, 6, 2);
  put(kOptional + 48, 6, 2);
  put(kOptional + 50, 1, 2);
  put(kOptional + 56, 4096, 4);
  put(kOptional + 60, 512, 4);
  put(kOptional + 68, 2, 2);  // a GUI program
  put(kOptional + 72, 0x100000, 4);
  put(kOptional + 76, 0x1000, 4);
  put(kOptional + 80, 0x100000, 4);
  put(kOptional + 84, 0x1000, 4);
  put(kOptional + 92, 16, 4);
  return pe;
}

// setup.exe is signed as it goes onto the disc: osslsigncode accepts the
// signature, list names the signer, and the same files with the same
// SOURCE_DATE_EPOCH sign alike. A wrong password is said, never shown,
// and leaves nothing behind.
TEST_F(IsoTest, SetupExeIsSignedAsItGoesOntoTheDisc) {
  WriteApplication(MakeApplication(500), Host("source"));
  WriteHostFile(Host("setup.exe"), TinyWindowsProgram());
  fs::create_directory(Host("out"));
  RunResult run = RunProgram(
      "openssl",
      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Host("key.pem"), "-out",
       Host("cert.pem"), "-days", "2", "-subj", "/CN=NAL Test Publisher/O=NAL Test"},
      drive_.Root());
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunProgram("openssl",
                   {"pkcs12", "-export", "-inkey", Host("key.pem"), "-in", Host("cert.pem"), "-out",
                    Host("cert.p12"), "-passout", "pass:Geheim-123"},
                   drive_.Root());
  ASSERT_EQ(run.status, 0) << run.err;
  const auto pack = [&](const std::string& password, const std::string& image) {
    return RunProgram("env",
                      {"NALTEP_SIGN_PASSWORD=" + password, "SOURCE_DATE_EPOCH=1700000000",
                       NaltepBinary(), "pack", "--iso", "--sign", Host("cert.p12"), "--setup",
                       Host("setup.exe"), Host("source"), Host("out/" + image)},
                      drive_.Root());
  };
  run = pack("Geheim-123", "a.iso");
  ASSERT_EQ(run.status, 0) << run.err;
  WriteHostFile(Host("signed.exe"), OnDisc(Host("out/a.iso"), "setup.exe"));
  run = RunProgram("osslsigncode", {"verify", "-CAfile", Host("cert.pem"), Host("signed.exe")},
                   drive_.Root());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  run = Naltep({"list", Host("out/a.iso")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\nsetup.exe: signed by CN = NAL Test Publisher, O = NAL Test\n"));
  ASSERT_EQ(pack("Geheim-123", "b.iso").status, 0);
  EXPECT_TRUE(ReadHostFile(Host("out/a.iso")) == ReadHostFile(Host("out/b.iso")));

  run = pack("falsch-456", "c.iso");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(Host("setup.exe") + ": cannot sign: osslsigncode failed"));
  EXPECT_THAT(run.err + run.out, testing::Not(HasSubstr("falsch-456")));
  EXPECT_THAT(testsupport::ListHostDir(Host("out")), testing::ElementsAre("a.iso", "b.iso"));

  // A medium folder's setup.exe is signed alike.
  run = RunProgram("env",
                   {"NALTEP_SIGN_PASSWORD=Geheim-123", NaltepBinary(), "pack", "--sign",
                    Host("cert.p12"), "--setup", Host("setup.exe"), Host("source"), Host("medium")},
                   drive_.Root());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(testsupport::ListHostDir(Host("medium")),
              testing::ElementsAre("NALTEP", "autorun.inf", "setup.exe"));
  run =
      RunProgram("osslsigncode", {"verify", "-CAfile", Host("cert.pem"), Host("medium/setup.exe")},
                 drive_.Root());
  EXPECT_EQ(run.status, 0) << run.out << run.err;

  ASSERT_EQ(Naltep({"pack", "--iso", "--setup", Host("setup.exe"), Host("source"),
                    Host("out/unsigned.iso")})
                .status,
            0);
  run = Naltep({"list", Host("out/unsigned.iso")});
  EXPECT_THAT(run.out, HasSubstr("\nsetup.exe: unsigned\n"));
}

// Stopped by Ctrl-C or SIGTERM at any stage, pack leaves nothing behind
// beside what it writes, puts nothing in the temporary folder, and ends as
// the signal ends a program.
TEST_F(IsoTest, AnInterruptedPackLeavesNothing) {
  WriteApplication(MakeApplication(10), Host("source"));
  // A large program file, so that there is time to stop the pack.
  fs::resize_file(Host("source/NALTrain.exe"), 300u << 20);
  const struct {
    const char* what;
    bool iso;
    const char* waitFor;  // the temporary file that shows the stage
    int signal;
  } cases[] = {
      // The medium folder, which the run makes, goes too.
      {"pack, writing the package", false, "out/medium/.NALTEP.tmp-", SIGINT},
      {"pack --iso, SIGTERM", true, "out/.disc.iso.tmp-", SIGTERM},
      {"pack --iso, SIGINT", true, "out/.disc.iso.tmp-", SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("tmp"));
    fs::remove_all(Host("out"));
    fs::create_directories(Host("tmp"));
    fs::create_directories(Host("out"));
    const std::string naltep = NaltepBinary();
    std::vector<std::string> args = {naltep, "pack"};
    if (c.iso) args.push_back("--iso");
    args.insert(args.end(),
                {"--no-setup", Host("source"), Host(c.iso ? "out/disc.iso" : "out/medium")});
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("TMPDIR", Host("tmp").c_str(), 1);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(naltep.c_str(), argv.data());
      ::_exit(127);
    }
    const auto seen = [&] {
      const fs::path prefix = Host(c.waitFor);
      if (!fs::is_directory(prefix.parent_path())) return false;
      for (const fs::directory_entry& entry : fs::directory_iterator(prefix.parent_path())) {
        if (entry.path().filename().string().starts_with(prefix.filename().string())) return true;
      }
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!seen() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(seen()) << "no " << c.waitFor << " came";
    ::kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    EXPECT_THAT(testsupport::ListHostDir(Host("tmp")), testing::IsEmpty());
    EXPECT_THAT(testsupport::ListHostDir(Host("out")), testing::IsEmpty());
  }
}

#endif

}  // namespace
}  // namespace naltep_test
