// The names on a disc for both platforms, as each reader sees them: readers
// that are not ours (7z, isoinfo, bsdtar) list the names that pack laid
// out, and a name that one view gets wrong, by one byte, makes list refuse
// the disc and say what that view reads. Linux only: the Windows build
// writes no image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "naltep_fixture.h"
#include "support/tempdrive.h"

namespace naltep_test {
namespace {

#ifndef _WIN32

namespace fs = std::filesystem;
using testing::HasSubstr;
using testsupport::MakeHostDir;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

class DiscNamesTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteApplication(MakeApplication(20000), Host("source"));
    MakeHostDir(Host("win"));
    WriteHostFile(Host("win/setup.exe"), Pattern(3000, 9));
    // A Linux program laid out with what it carries.
    MakeHostDir(Host("bundle/lib/plugins"));
    WriteHostFile(Host("bundle/setup"), Pattern(2000, 8));
    WriteHostFile(Host("bundle/qt.conf"), std::string("[Paths]\nPlugins = lib/plugins\n"));
    WriteHostFile(Host("bundle/lib/libQt6Core.so.6"), Pattern(700, 7));
    WriteHostFile(Host("bundle/lib/plugins/libqxcb.so"), Pattern(500, 6));
    const std::vector<std::string> programs = {"--setup", Host("win/setup.exe"), "--setup",
                                               Host("bundle/setup"), Host("source")};
    for (const std::vector<std::string>& kind :
         {std::vector<std::string>{"--iso"}, std::vector<std::string>{}}) {
      std::vector<std::string> args = {"pack"};
      args.insert(args.end(), kind.begin(), kind.end());
      args.insert(args.end(), programs.begin(), programs.end());
      args.push_back(Host(kind.empty() ? "medium" : "disc.iso"));
      const RunResult run = Naltep(args);
      ASSERT_EQ(run.status, 0) << run.err;
    }
  }

  RunResult Naltep(const std::vector<std::string>& args) {
    return RunProgram(NaltepBinary(), args, drive_.Root());
  }
  std::string Host(const std::string& relative) const { return drive_.Host(relative); }

  testsupport::TempDrive drive_;
};

// The paths of every file and folder below `dir` on the host, "/" between
// folders.
std::set<std::string> HostTree(const std::string& dir) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    paths.insert(fs::relative(entry.path(), dir).generic_string());
  }
  return paths;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What readers that are not ours list on the disc: each the same names as
// the folder medium that pack lays out from the same programs, and the
// same bytes where they extract a file.
TEST_F(DiscNamesTest, OtherReadersListTheNamesPackLaidOut) {
  const std::set<std::string> expected = HostTree(Host("medium"));
  ASSERT_THAT(expected,
              testing::IsSupersetOf({"NALTEP", "setup.exe", "autorun.inf", "setup", "autorun.sh",
                                     "qt.conf", "lib/libQt6Core.so.6", "lib/plugins/libqxcb.so"}));
  const std::string disc = Host("disc.iso");

  // bsdtar (libarchive) reads the Rock Ridge names.
  RunResult run = RunProgram("bsdtar", {"-tf", disc}, drive_.Root());
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> bsdtar;
  for (std::string line : Lines(run.out)) {
    if (line.ends_with("/")) line.pop_back();
    if (line != ".") bsdtar.insert(line);
  }
  EXPECT_EQ(bsdtar, expected) << "bsdtar -tf";

  // isoinfo: the Joliet tree, as Windows reads it, and the Rock Ridge one.
  for (const char* view : {"-J", "-R"}) {
    run = RunProgram("isoinfo", {view, "-f", "-i", disc}, drive_.Root());
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> listed;
    for (const std::string& line : Lines(run.out)) listed.insert(line.substr(1));
    EXPECT_EQ(listed, expected) << "isoinfo " << view << " -f";
  }

  // 7z: the names in its technical listing.
  run = RunProgram("7z", {"l", "-slt", disc}, drive_.Root());
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> sevenZip;
  for (const std::string& line : Lines(run.out)) {
    if (line.starts_with("Path = ") && line != "Path = " + disc) sevenZip.insert(line.substr(7));
  }
  EXPECT_EQ(sevenZip, expected) << "7z l";

  // Windows' names extract whole files.
  for (const char* name : {"/setup.exe", "/NALTEP", "/autorun.inf"}) {
    run = RunProgram("isoinfo", {"-J", "-x", name, "-i", disc}, drive_.Root());
    EXPECT_EQ(Bytes(run.out.begin(), run.out.end()), ReadHostFile(Host("medium") + name))
        << "isoinfo -J -x " << name;
  }
  run = Naltep({"list", disc});
  EXPECT_EQ(run.status, 0) << run.err;
}

// Where the name of the Rock Ridge NM entry in the record at `record`
// starts.
std::ptrdiff_t RockRidgeNameOf(const Bytes& image, std::ptrdiff_t record) {
  const Bytes nm = {'N', 'M'};
  const auto end = image.begin() + record + image[static_cast<std::size_t>(record)];
  const auto at = std::search(image.begin() + record + 33, end, nm.begin(), nm.end());
  EXPECT_NE(at, end) << "no NM entry";
  return at - image.begin() + 5;
}

// One byte of each name of each view of each file whose name matters
// (NALTEP, both programs, both autorun files): list refuses the disc and
// says which view reads what, where the others read the right name.
TEST_F(DiscNamesTest, ANameThatOneViewGetsWrongIsRefused) {
  const Bytes image = ReadHostFile(Host("disc.iso"));
  const struct {
    std::string name;
    std::string isoName;  // the ISO 9660 identifier, for the names with a known 8.3 form
    std::string isoRecord;
  } files[] = {
      {"NALTEP", "NALTEP", "NALTEP.;1"},
      {"setup.exe", "SETUP.EXE", "SETUP.EXE;1"},
      {"autorun.inf", "AUTORUN.INF", "AUTORUN.INF;1"},
      {"setup", "", "SETUP.;1"},
      {"autorun.sh", "", "AUTORUN.SH;1"},
  };
  const std::string linux = "Linux (Rock Ridge)";
  const std::string windows = "Windows (Joliet)";
  for (const auto& file : files) {
    // The first letter one further on ("OALTEP"), or in the other case.
    std::string other = file.name;
    other[0] = static_cast<char>(other[0] + 1);
    std::string otherCase = file.name;
    otherCase[0] = static_cast<char>(std::isupper(otherCase[0]) ? std::tolower(otherCase[0])
                                                                : std::toupper(otherCase[0]));
    const std::ptrdiff_t isoRecord = RecordOf(image, Text(file.isoRecord));
    const std::ptrdiff_t rockRidge = RockRidgeNameOf(image, isoRecord);
    const std::ptrdiff_t joliet = RecordOf(image, Ucs2(file.name)) + 33;
    struct Damage {
      std::string view;
      std::ptrdiff_t at;
      std::uint8_t byte;
      std::string says;
    };
    std::vector<Damage> damages = {
        {"Rock Ridge", rockRidge, static_cast<std::uint8_t>(other[0]),
         windows + " reads " + file.name + " where " + linux + " reads " + other},
        {"Rock Ridge, case", rockRidge, static_cast<std::uint8_t>(otherCase[0]),
         windows + " reads " + file.name + " where " + linux + " reads " + otherCase},
        {"Joliet", joliet + 1, static_cast<std::uint8_t>(other[0]),
         windows + " reads " + other + " where " + linux + " reads " + file.name},
    };
    if (!file.isoName.empty()) {
      std::string otherIso = file.isoName;
      otherIso[0] = static_cast<char>(otherIso[0] + 1);
      damages.push_back({"ISO 9660", isoRecord + 33, static_cast<std::uint8_t>(otherIso[0]),
                         "ISO 9660 reads " + otherIso + " where " + linux + " reads " + file.name});
    }
    for (const Damage& damage : damages) {
      SCOPED_TRACE(file.name + " in " + damage.view);
      Bytes damaged = image;
      damaged[static_cast<std::size_t>(damage.at)] = damage.byte;
      WriteHostFile(Host("damaged.iso"), damaged);
      const RunResult run = Naltep({"list", Host("damaged.iso")});
      EXPECT_EQ(run.status, 1);
      EXPECT_THAT(run.err, HasSubstr("naltep: " + Host("damaged.iso") + ": " + damage.says));
      EXPECT_THAT(run.err, HasSubstr("not every reader would read this disc whole and alike"));
    }
  }
}

#endif

}  // namespace
}  // namespace naltep_test
