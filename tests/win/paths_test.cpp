// The drive table, Windows <-> host path mapping and the per-drive current
// directories, on real folders of a temporary drive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/tempdrive.h"
#include "win/drives.h"
#include "win/posix/stand_in.h"
#include "win/win.h"

namespace {

namespace fs = std::filesystem;
using testsupport::MakeHostDir;
using testsupport::TempDrive;

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    // The value is copied because a later setenv may invalidate the pointer that getenv returned.
    // A variable set to an empty string is saved as such and stays distinct from one that was not
    // set.
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~ScopedEnv() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would write the old value back a second time, perhaps after the variable had been
  // changed again.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name has to outlive the object. The string literals used in
  // this file do.
  const char* name_;
  // Holds nothing if the variable was unset, in which case the destructor removes it again.
  std::optional<std::string> saved_;
};

// Compares position by position, so the order counts as well. Expected tables have to be written
// in letter order, as the parsed ones are.
bool SameTable(const std::vector<win::DriveMapping>& a, const std::vector<win::DriveMapping>& b) {
  // Also keeps the index into b within range in the loop below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].letter != b[i].letter || a[i].hostRoot != b[i].hostRoot) return false;
  }
  return true;
}

// Builds the text for failure messages, such as "C=/a;Z=/;". A refused table reads "(nothing)",
// while a valid table without drives gives an empty text.
std::string Describe(const std::optional<std::vector<win::DriveMapping>>& table) {
  if (!table) return "(nothing)";
  std::string text;
  for (const auto& drive : *table)
    text += std::string(1, drive.letter) + "=" + drive.hostRoot + ";";
  return text;
}

TEST(PathsDriveTableTest, ParsesWellFormedTablesAndRefusesMalformedOnes) {
  using Table = std::vector<win::DriveMapping>;
  // One bad entry refuses the whole text: "C=/a;garbage" yields nothing, not a table with C alone.
  // An empty text is well formed and gives an empty table. Roots are normalised without touching
  // the disk's contents: in "/a//b/./c/.." the double slash collapses, the dot goes and ".." takes
  // c away, which leaves "/a/b".
  const struct {
    const char* text;
    std::optional<Table> expected;
  } cases[] = {
      {"C=/some/dir;D=/media/cdrom;Z=/",
       Table{{'C', "/some/dir"}, {'D', "/media/cdrom"}, {'Z', "/"}}},
      {"c=/home/u/;z=/", Table{{'C', "/home/u"}, {'Z', "/"}}},   // lower case, trailing slash
      {"Z=/;C=/a//b/./c/..", Table{{'C', "/a/b"}, {'Z', "/"}}},  // letter order, normalised
      {"C=/a;", Table{{'C', "/a"}}},
      {"", Table{}},
      {"C=relative/dir", std::nullopt},
      {"C=", std::nullopt},
      {"C:/a", std::nullopt},
      {"CD=/a", std::nullopt},
      {"1=/a", std::nullopt},
      {"C=/a;C=/b", std::nullopt},
      {"C=/a;garbage", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto table = win::ParseDriveTable(c.text);
    // Has to be an ASSERT, because the comparison below dereferences the expected table whenever
    // the parsed one exists.
    ASSERT_EQ(table.has_value(), c.expected.has_value()) << Describe(table);
    if (table) {
      EXPECT_TRUE(SameTable(*table, *c.expected)) << Describe(table);
    }
  }
}

TEST(PathsDriveTableTest, EnvironmentReplacesTheDefaultTableUnlessMalformed) {
  TempDrive drive;  // puts the process somewhere harmless and restores it
  ScopedEnv savedDrives("NALTEP_DRIVES");
  ScopedEnv savedHome("HOME");
  ScopedEnv savedPrefix("WINEPREFIX");
  // The slash at the end is deliberate: the default table must hold the root without it.
  setenv("HOME", "/home/somebody/", 1);
  unsetenv("WINEPREFIX");  // and /home/somebody/.wine does not exist
  const std::vector<win::DriveMapping> defaults{{'C', "/home/somebody"}, {'Z', "/"}};

  // An empty variable counts as unset here and gives the defaults, although ParseDriveTable turns
  // an empty text into an empty table. A malformed value gives the defaults too, and a valid one
  // replaces them entirely, so the third row has no Z.
  const struct {
    const char* value;  // nullptr: variable unset
    std::vector<win::DriveMapping> expected;
  } cases[] = {
      {nullptr, defaults},
      {"", defaults},
      {"D=/media/cdrom;C=/some/dir", {{'C', "/some/dir"}, {'D', "/media/cdrom"}}},
      {"C=not/absolute", defaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    // setenv needs a real string, so the row for the unset variable has to take the other branch.
    if (c.value == nullptr) {
      unsetenv("NALTEP_DRIVES");
    } else {
      setenv("NALTEP_DRIVES", c.value, 1);
    }
    win::ReloadDriveTableFromEnvironment();
    EXPECT_TRUE(SameTable(win::DriveTable(), c.expected)) << Describe(win::DriveTable());
  }
}

// A Wine prefix as Wine lays it out: c: relative to dosdevices, other
// drives absolute, z: the root, and entries that are no drives.
class PathsWinePrefixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This variable takes precedence over a prefix, so a value from the caller's environment would
    // hide the links under test.
    unsetenv("NALTEP_DRIVES");
    // Moves ~/.wine into the temporary folder, so that a real prefix of whoever runs the tests
    // cannot supply the drives.
    setenv("HOME", drive_.Host("home").c_str(), 1);
    MakeHostDir(drive_.Host("media/daten"));
    MakeHostDir(drive_.Host("real/drive_c"));
    // The prefix is reached through a link, which the table resolves.
    fs::create_directory_symlink(drive_.Host("real"), drive_.Host("prefix"));
    // Created through the link, so the folder really lies in real/dosdevices.
    const fs::path devices = drive_.Host("prefix/dosdevices");
    fs::create_directories(devices);
    // A relative link target is resolved from the folder that holds the link, so this one leads
    // from real/dosdevices to real/drive_c.
    fs::create_directory_symlink("../drive_c", devices / "c:");
    // Upper case on purpose, next to the lower case of the others: both spellings have to be
    // recognised.
    fs::create_directory_symlink(drive_.Host("media/daten"), devices / "D:");
    // The target is never created. The drive stays in the table all the same, and ListDrives
    // reports it as not ready.
    fs::create_directory_symlink(drive_.Host("media/nothing"), devices / "e:");
    fs::create_directory_symlink("/", devices / "z:");
    // This name and the two below are not a letter followed by a single colon, so they must not
    // show up as drives.
    fs::create_symlink("/dev/sr0", devices / "d::");
    fs::create_symlink("/dev/ttyS0", devices / "com1");
    fs::create_directory_symlink(drive_.Host("media"), devices / "media");
  }
  void TearDown() override { win::ReloadDriveTableFromEnvironment(); }

  TempDrive drive_;
  // These members take their copies while the fixture is constructed, before SetUp changes the
  // variables, so they hold the values from outside the test.
  ScopedEnv savedDrives_{"NALTEP_DRIVES"};
  ScopedEnv savedHome_{"HOME"};
  ScopedEnv savedPrefix_{"WINEPREFIX"};
};

TEST_F(PathsWinePrefixTest, WithoutNaltepDrivesThePrefixsDriveLinksAreTheTable) {
  // The roots are expected under real and not under prefix, because the table stores resolved
  // paths. E is listed although its folder does not exist.
  const std::vector<win::DriveMapping> prefixTable{{'C', drive_.Host("real/drive_c")},
                                                   {'D', drive_.Host("media/daten")},
                                                   {'E', drive_.Host("media/nothing")},
                                                   {'Z', "/"}};
  // A second prefix in the home folder, with H as its only drive. Its row expects H alone, so no
  // default C or Z is added to what a prefix provides.
  fs::create_directories(drive_.Host("home/.wine/dosdevices"));
  fs::create_directory_symlink(drive_.Host("media"), drive_.Host("home/.wine/dosdevices/h:"));
  // The last row names a folder without dosdevices. It falls back to the default table of HOME and
  // the root, not to ~/.wine, although that prefix exists by now and would give H.
  const struct {
    const char* name;
    std::optional<std::string> winePrefix;  // nothing: unset
    std::vector<win::DriveMapping> expected;
  } cases[] = {
      {"WINEPREFIX", drive_.Host("prefix"), prefixTable},
      {"WINEPREFIX with a trailing slash", drive_.Host("prefix") + "/", prefixTable},
      {"~/.wine", std::nullopt, {{'H', drive_.Host("media")}}},
      {"a prefix without drives", drive_.Host("media"), {{'C', drive_.Host("home")}, {'Z', "/"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.winePrefix) {
      setenv("WINEPREFIX", c.winePrefix->c_str(), 1);
    } else {
      unsetenv("WINEPREFIX");
    }
    win::ReloadDriveTableFromEnvironment();
    EXPECT_TRUE(SameTable(win::DriveTable(), c.expected)) << Describe(win::DriveTable());
  }

  // NALTEP_DRIVES still wins over a prefix.
  setenv("WINEPREFIX", drive_.Host("prefix").c_str(), 1);
  setenv("NALTEP_DRIVES", "C=/x", 1);
  win::ReloadDriveTableFromEnvironment();
  EXPECT_TRUE(SameTable(win::DriveTable(), {{'C', "/x"}})) << Describe(win::DriveTable());
}

TEST_F(PathsWinePrefixTest, PathsLandInThePrefixsDriveCAndLabelsComeFromTheLabelFile) {
  // The line break at the end of the file must not become part of the label.
  testsupport::WriteHostFile(drive_.Host("media/daten/.windows-label"), "Daten Archiv\n");
  setenv("WINEPREFIX", drive_.Host("prefix").c_str(), 1);
  win::ReloadDriveTableFromEnvironment();

  EXPECT_EQ(win::ToHostPath("C:\\NAL_TEP\\NALTrain.exe"),
            drive_.Host("real/drive_c/NAL_TEP/NALTrain.exe"));
  const std::vector<win::DriveInfo> drives = win::ListDrives();
  // The entries are read by index below, so the size has to be right first. They come in table
  // order C, D, E, Z, which puts D at 1 and E at 2.
  ASSERT_EQ(drives.size(), 4u);
  EXPECT_EQ(drives[1].letter, 'D');
  EXPECT_EQ(drives[1].volumeLabel, "Daten Archiv");
  EXPECT_EQ(drives[2].letter, 'E');
  EXPECT_FALSE(drives[2].ready);
}

// Drives C: (the temporary folder), D: and E: nested inside it, and Z: = /.
class PathsMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeHostDir(drive_.Host("work"));
    MakeHostDir(drive_.Host("d/sub"));
    MakeHostDir(drive_.Host("d/e"));
    // The drives are nested, so a folder below d/e lies on C, D, E and Z at once. This is what the
    // tests of the longest prefix rely on.
    win::SetDriveTable(
        {{'Z', "/"}, {'C', drive_.Root()}, {'D', drive_.Host("d")}, {'E', drive_.Host("d/e")}});
  }

  // Leaves C:\work current, and D:\sub as drive D's current directory.
  void EnterWorkFolders() {
    // The order matters. Each call makes its drive the current one, so C has to come last; D then
    // keeps \sub as its remembered directory.
    ASSERT_TRUE(win::SetCurrentDirectory("D:\\sub"));
    ASSERT_TRUE(win::SetCurrentDirectory("C:\\work"));
  }

  TempDrive drive_;
};

TEST_F(PathsMappingTest, HostPathsMapOntoTheDriveWithTheLongestPrefix) {
  const std::string root = drive_.Root();
  // For root + "/d/e/f" the roots of Z, C, D and E all match, and E wins as the longest, which
  // leaves "E:\f". Paths are normalised before they are matched: "/d/./e/../sub" becomes "/d/sub"
  // and so belongs to D, not to E. Relative and empty host paths have no Windows name.
  const struct {
    std::string hostPath;
    std::optional<std::string> expected;
  } cases[] = {
      {root, "C:\\"},
      {root + "/", "C:\\"},
      {root + "/NAL_TEP/Nal.cfg", "C:\\NAL_TEP\\Nal.cfg"},
      {root + "/d", "D:\\"},
      {root + "/d/sub/x", "D:\\sub\\x"},
      {root + "/d/e/f", "E:\\f"},
      {root + "/dx", "C:\\dx"},  // a prefix counts only up to a slash
      {root + "/d/./e/../sub", "D:\\sub"},
      {root + "//work///x", "C:\\work\\x"},
      {"/media/cd/setup", "Z:\\media\\cd\\setup"},
      {"/", "Z:\\"},
      {"relative/path", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hostPath);
    EXPECT_EQ(win::ToWindowsPath(c.hostPath), c.expected);
  }

  // Z, which holds every absolute path, is gone with this table, so a path outside C no longer has
  // a name.
  win::SetDriveTable({{'C', root}});
  EXPECT_EQ(win::ToWindowsPath("/usr/bin"), std::nullopt);
}

TEST_F(PathsMappingTest, WindowsPathsAreMadeAbsoluteAgainstTheDrivesCurrentDirectories) {
  EnterWorkFolders();
  // With C:\work current and D at \sub, a leading slash means the root of the current drive, while
  // "C:x" and "D:x" start from that drive's own directory. So "D:.." is D:\sub\.. and gives "D:\".
  // Going up stops at the root, as "C:\..\..\x" shows. E was never entered and starts at its root.
  // Drives not in the table, empty paths and network names give nothing.
  const struct {
    const char* path;
    std::optional<std::string> expected;
  } cases[] = {
      {"C:\\NAL_TEP\\Nal.cfg", "C:\\NAL_TEP\\Nal.cfg"},
      {"c:/NAL_TEP/Nal.cfg", "C:\\NAL_TEP\\Nal.cfg"},
      {"C:\\a/b\\\\c\\", "C:\\a\\b\\c"},
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
      {"C:\\..\\..\\x", "C:\\x"},
      {"C:\\", "C:\\"},
      {"C:/", "C:\\"},
      {"dat1", "C:\\work\\dat1"},
      {".", "C:\\work"},
      {"..\\x", "C:\\x"},
      {"\\x", "C:\\x"},
      {"/x", "C:\\x"},
      {"C:x", "C:\\work\\x"},
      {"C:", "C:\\work"},
      {"D:x", "D:\\sub\\x"},
      {"d:", "D:\\sub"},
      {"D:..", "D:\\"},
      {"D:\\", "D:\\"},
      {"e:dat1", "E:\\dat1"},
      {"Q:\\x", std::nullopt},
      {"q:", std::nullopt},
      {"", std::nullopt},
      {"\\\\server\\share\\x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(win::FullWindowsPath(c.path), c.expected);
  }
}

TEST_F(PathsMappingTest, WindowsPathsMapOntoHostPathsAndBack) {
  EnterWorkFolders();
  const std::string root = drive_.Root();
  const struct {
    const char* path;
    std::optional<std::string> expected;
  } cases[] = {
      {"C:\\", root},
      {"C:\\NAL_TEP\\Nal.cfg", root + "/NAL_TEP/Nal.cfg"},
      {"c:/NAL_TEP/../x", root + "/x"},
      {"dat1", root + "/work/dat1"},
      {"D:dat1", root + "/d/sub/dat1"},
      {"E:\\f", root + "/d/e/f"},
      {"Z:\\usr\\bin", "/usr/bin"},
      {"Z:\\", "/"},
      {"Q:\\x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto hostPath = win::ToHostPath(c.path);
    EXPECT_EQ(hostPath, c.expected);
    // Checks the way back as well: "D:dat1" becomes root + "/d/sub/dat1" and returns as
    // "D:\sub\dat1", its full path. New rows must avoid a path on C that lies below d, since it
    // would return under the letter D or E and not match.
    if (hostPath) {
      EXPECT_EQ(win::ToWindowsPath(*hostPath), win::FullWindowsPath(c.path));
    }
  }
}

TEST_F(PathsMappingTest, EachDriveStartsAtItsRootExceptTheDriveOfTheWorkingDirectory) {
  fs::current_path(drive_.Host("d/sub"));
  // Setting the same table again makes it look at the working directory afresh, which the line
  // above changed without going through win. That folder lies on C, D and Z, and D is chosen for
  // its longer root.
  win::SetDriveTable(win::DriveTable());
  EXPECT_EQ(win::GetCurrentDirectory(), "D:\\sub");
  EXPECT_EQ(win::DriveCurrentDirectory('D'), "D:\\sub");
  EXPECT_EQ(win::DriveCurrentDirectory('C'), "C:\\");
  // The letter may be given in lower case; the answer has it in upper case. A letter that is not
  // in the table gives an empty string, as the next line shows.
  EXPECT_EQ(win::DriveCurrentDirectory('z'), "Z:\\");
  EXPECT_EQ(win::DriveCurrentDirectory('Q'), "");
  EXPECT_EQ(win::FullWindowsPath("dat1"), "D:\\sub\\dat1");

  // A working directory that no drive holds leaves C: current, at its root.
  win::SetDriveTable({{'C', drive_.Root()}, {'D', drive_.Host("d/e")}});
  fs::current_path("/");
  // Needed again because the working directory moved after the table was set. Neither root
  // contains "/".
  win::SetDriveTable(win::DriveTable());
  EXPECT_EQ(win::GetCurrentDirectory(), "C:\\");
}

TEST_F(PathsMappingTest, SetCurrentDirectoryMovesTheProcessAndRemembersEachDrive) {
  ASSERT_TRUE(win::SetCurrentDirectory("D:\\sub"));
  EXPECT_EQ(fs::current_path(), drive_.Host("d/sub"));

  ASSERT_TRUE(win::SetCurrentDirectory("c:/work"));
  EXPECT_EQ(win::GetCurrentDirectory(), "C:\\work");
  EXPECT_EQ(fs::current_path(), drive_.Host("work"));
  // Moving to another drive leaves the directory of the one just left untouched.
  EXPECT_EQ(win::DriveCurrentDirectory('D'), "D:\\sub");

  // "D:" alone returns to drive D's own current directory.
  ASSERT_TRUE(win::SetCurrentDirectory("D:"));
  EXPECT_EQ(win::GetCurrentDirectory(), "D:\\sub");
  EXPECT_EQ(fs::current_path(), drive_.Host("d/sub"));

  ASSERT_TRUE(win::SetCurrentDirectory("C:"));
  EXPECT_EQ(win::GetCurrentDirectory(), "C:\\work");
  EXPECT_EQ(fs::current_path(), drive_.Host("work"));

  // Relative moves on the current drive.
  ASSERT_TRUE(win::SetCurrentDirectory(".."));
  EXPECT_EQ(win::GetCurrentDirectory(), "C:\\");
  ASSERT_TRUE(win::SetCurrentDirectory("d\\sub"));
  // The folder is the same one as D:\sub on the host, but the current directory keeps the drive it
  // was reached by. Only a new table derives the drive from the host path.
  EXPECT_EQ(win::GetCurrentDirectory(), "C:\\d\\sub");
  EXPECT_EQ(fs::current_path(), drive_.Host("d/sub"));
}

TEST_F(PathsMappingTest, FailedSetCurrentDirectoryChangesNothing) {
  EnterWorkFolders();
  testsupport::WriteHostFile(drive_.Host("work/plain"), "x");
  // The code depends on what is missing: if only the last folder is absent it is
  // kErrorFileNotFound, if a folder before it is absent it is kErrorPathNotFound. A file in place
  // of the folder also gives the latter.
  const struct {
    const char* path;
    win::DWORD code;
  } cases[] = {
      {"C:\\missing", win::kErrorFileNotFound},
      {"C:\\missing\\deeper", win::kErrorPathNotFound},
      {"C:\\work\\plain", win::kErrorPathNotFound},
      {"Q:", win::kErrorPathNotFound},
      {"", win::kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    win::SetLastError(0);
    EXPECT_FALSE(win::SetCurrentDirectory(c.path));
    EXPECT_EQ(win::GetLastError(), c.code);
    // Checks all three pieces of state a failed call could have moved: the current directory, the
    // one remembered for the other drive and that of the process itself.
    EXPECT_EQ(win::GetCurrentDirectory(), "C:\\work");
    EXPECT_EQ(win::DriveCurrentDirectory('D'), "D:\\sub");
    EXPECT_EQ(fs::current_path(), drive_.Host("work"));
  }
}

TEST_F(PathsMappingTest, ReplacingTheTableResetsTheCurrentDirectories) {
  EnterWorkFolders();
  // The table is unchanged, yet \sub is forgotten for D. C keeps \work only because the process is
  // still in that folder.
  win::SetDriveTable(win::DriveTable());
  EXPECT_EQ(win::GetCurrentDirectory(), "C:\\work");  // where the process is
  EXPECT_EQ(win::DriveCurrentDirectory('D'), "D:\\");
}

TEST_F(PathsMappingTest, ModuleFileNameIsTheRunningTestProgram) {
  // On Linux this link leads to the running executable, which gives a path to compare with that
  // does not come from win.
  const std::string program = fs::read_symlink("/proc/self/exe").string();
  const std::string name = win::GetModuleFileName();
  EXPECT_EQ(name, win::ToWindowsPath(program));
  EXPECT_TRUE(name.ends_with("\\" + fs::path(program).filename().string())) << name;

  // With no drive that holds the program there is no Windows name for it.
  win::SetDriveTable({{'C', drive_.Root()}});
  win::SetLastError(0);
  // The program lies outside the temporary folder, the only root left, so the name is empty and
  // the code says why.
  EXPECT_EQ(win::GetModuleFileName(), "");
  EXPECT_EQ(win::GetLastError(), win::kErrorPathNotFound);
}

}  // namespace
