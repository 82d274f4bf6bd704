// Where Windows itself decides and the stand-in can only imitate: files that
// others hold, read-only files, names in any case and any script, drives
// without a medium, and the system's own drives and full paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files_helpers.h"
#include "win/drives.h"
#include "win/windows/api.h"
#include "win/windows/system_dll.h"

namespace {

// Windows' own macro; below, HANDLE names the type of win.h.
const ::HANDLE kNativeInvalidHandle = INVALID_HANDLE_VALUE;

namespace fs = std::filesystem;
using testsupport::TempDrive;
using testsupport::WriteHostFile;
using win::Access;
using win::Creation;
using win::HANDLE;
using namespace filestest;

// The test folders' names are plain ASCII.
std::wstring Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// gtest builds a new fixture object for each test, so each starts with a drive_ of its own. Its
// Host() path is where a test puts a file down directly, and its Win() path is the name given to
// the functions under test.
class WindowsTest : public ::testing::Test {
 protected:
  TempDrive drive_;
};

// Holds a file through the native call, not through win::CreateFile, since two handles of the
// latter tolerate each other, as the end of the test shows. Each call in the table must then fail
// with the same code.
TEST_F(WindowsTest, AFileHeldWithoutSharingIsASharingViolation) {
  WriteHostFile(drive_.Host("held"), "x");
  // The share mode, the third argument, is 0: while this handle is open, no other open of the file
  // succeeds, not even one from this process.
  const ::HANDLE held = CreateFileW(Wide(drive_.Win("held")).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, kNativeInvalidHandle);
  const struct {
    const char* what;
    std::function<bool()> call;
  } cases[] = {
      {"open for reading",
       [this] {
         return Opened(win::CreateFile(drive_.Win("held"), Access::kRead, Creation::kOpenExisting));
       }},
      {"open for writing",
       [this] {
         return Opened(
             win::CreateFile(drive_.Win("held"), Access::kReadWrite, Creation::kOpenExisting));
       }},
      {"create over it",
       [this] {
         return Opened(
             win::CreateFile(drive_.Win("held"), Access::kReadWrite, Creation::kCreateAlways));
       }},
      {"delete", [this] { return win::DeleteFile(drive_.Win("held")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the code first, so that one left by the case before cannot satisfy the check below.
    win::SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(win::GetLastError(), win::kErrorSharingViolation);
  }
  CloseHandle(held);

  // Our own handles let each other read and write.
  const HANDLE first =
      win::CreateFile(drive_.Win("held"), Access::kReadWrite, Creation::kOpenExisting);
  // Windows checks sharing in both directions: this open must allow the write access that first
  // already has, and first must have allowed reading.
  const HANDLE second = win::CreateFile(drive_.Win("held"), Access::kRead, Creation::kOpenExisting);
  EXPECT_TRUE(Opened(first));
  EXPECT_TRUE(Opened(second));
}

// A hard link at the name of a file that is created goes itself; the file
// it shares its content with keeps every byte. (Symbolic links: the
// end-to-end case hostile-target.)
TEST_F(WindowsTest, CreatingOverAHardLinkLeavesTheOtherNameAlone) {
  WriteHostFile(drive_.Host("outside"), "precious");
  ASSERT_NE(CreateHardLinkW(Wide(drive_.Win("Nal.cfg")).c_str(),
                            Wide(drive_.Win("outside")).c_str(), nullptr),
            0);
  const HANDLE file =
      win::CreateFile(drive_.Win("Nal.cfg"), Access::kReadWrite, Creation::kCreateAlways);
  ASSERT_NE(file, win::kInvalidHandleValue) << win::GetLastError();
  win::DWORD written = 0;
  EXPECT_TRUE(win::WriteFile(file, "entry", 5, &written));
  EXPECT_TRUE(win::CloseHandle(file));
  EXPECT_EQ(ReadText(drive_.Host("Nal.cfg")), "entry");
  EXPECT_EQ(ReadText(drive_.Host("outside")), "precious");

  ASSERT_NE(CreateHardLinkW(Wide(drive_.Win("dat3")).c_str(), Wide(drive_.Win("outside")).c_str(),
                            nullptr),
            0);
  EXPECT_TRUE(win::DeleteFile(drive_.Win("dat3")));
  EXPECT_FALSE(testsupport::HostExists(drive_.Host("dat3")));
  EXPECT_EQ(ReadText(drive_.Host("outside")), "precious");
}

// A DLL that is no known DLL comes from the system folder, function by
// function; what is missing is a null, not a failure.
TEST(WindowsSystemDllTest, FunctionsOfSystemDllsAreFoundAndMissingOnesAreNull) {
  EXPECT_NE(win::SystemProcAddress(L"mpr.dll", "WNetGetConnectionW"), nullptr);
  EXPECT_NE(win::SystemProcAddress(L"oleacc.dll", "LresultFromObject"), nullptr);
  EXPECT_EQ(win::SystemProcAddress(L"mpr.dll", "NoSuchFunction"), nullptr);
  EXPECT_EQ(win::SystemProcAddress(L"no-such-library.dll", "WNetGetConnectionW"), nullptr);
}

TEST_F(WindowsTest, AReadOnlyFileRefusesWritingWith5) {
  WriteHostFile(drive_.Host("medium"), "package");
  const std::wstring path = Wide(drive_.Win("medium"));
  ASSERT_NE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  const HANDLE file =
      win::CreateFile(drive_.Win("medium"), Access::kReadWrite, Creation::kOpenExisting);
  // Fetched at once, before the closing and the attribute call below can overwrite it.
  const win::DWORD code = win::GetLastError();
  const bool opened = Opened(file);
  if (opened) win::CloseHandle(file);
  // Lifted before the skip can end the test, since Windows refuses to delete a file that is marked
  // read-only.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (opened) GTEST_SKIP() << "this user may write a read-only file (Wine run as root does)";
  EXPECT_EQ(code, win::kErrorAccessDenied);
}

TEST_F(WindowsTest, NamesInAnyScriptAndAnyCase) {
  const std::string folder = "Übungsdateien für Ärzte";
  ASSERT_TRUE(win::CreateDirectory(drive_.Win(folder)));
  const HANDLE out = win::CreateFile(drive_.Win(folder + "/Grüße.txt"), Access::kReadWrite,
                                     Creation::kCreateAlways);
  ASSERT_NE(out, win::kInvalidHandleValue);
  win::DWORD written = 0;
  ASSERT_TRUE(win::WriteFile(out, "hallo", 5, &written));
  win::CloseHandle(out);
  const std::string name = drive_.Win(folder + "/Grüße.txt");
  // Looks the file up without win's functions. The u8string makes the path from UTF-8; the bytes
  // of a plain string would be taken in the system's own code page.
  EXPECT_TRUE(fs::exists(fs::path(std::u8string(name.begin(), name.end()))));

  // Another case finds the same file, as Windows compares names.
  const HANDLE upper =
      win::CreateFile(drive_.Win(folder + "/GRÜßE.TXT"), Access::kRead, Creation::kOpenExisting);
  // The ß stays small in GRÜßE.TXT: its usual capital is SS, two letters, which would be a
  // different name.
  ASSERT_NE(upper, win::kInvalidHandleValue) << win::GetLastError();
  EXPECT_EQ(ReadAll(upper), "hallo");
  win::CloseHandle(upper);

  ASSERT_TRUE(win::SetCurrentDirectory(drive_.Win(folder)));
  EXPECT_EQ(win::GetCurrentDirectory(), drive_.Win(folder));
  // A relative name, found only because the current directory was changed above, and a third
  // spelling, now with a small g.
  EXPECT_TRUE(win::DeleteFile("grüße.txt"));

  // A name that is no UTF-8 cannot name a file.
  win::SetLastError(0);
  // The byte ff occurs in no UTF-8 sequence.
  EXPECT_FALSE(Opened(win::CreateFile("a\xff", Access::kReadWrite, Creation::kCreateAlways)));
  EXPECT_EQ(win::GetLastError(), win::kErrorInvalidName);
}

// A drive without a medium (a CD drive with no disc). Wine has none: its
// drives whose folder is missing still count as ready there.
TEST_F(WindowsTest, ADriveWithoutAMediumIsNotReady) {
  const auto drives = win::ListDrives();
  const auto notReady =
      std::find_if(drives.begin(), drives.end(), [](const win::DriveInfo& d) { return !d.ready; });
  if (notReady == drives.end()) GTEST_SKIP() << "no drive without a medium here";
  const std::string root = std::string{notReady->letter, ':', '\\'};
  SCOPED_TRACE(root);

  // DriveReady has to leave the code itself, for the next line reads it with no other call
  // between.
  EXPECT_FALSE(win::DriveReady(notReady->letter));
  EXPECT_EQ(win::GetLastError(), win::kErrorNotReady);
  const struct {
    const char* what;
    std::function<bool()> call;
  } cases[] = {
      {"open",
       [&] { return Opened(win::CreateFile(root + "a", Access::kRead, Creation::kOpenExisting)); }},
      {"create",
       [&] {
         return Opened(win::CreateFile(root + "a", Access::kReadWrite, Creation::kCreateAlways));
       }},
      {"create a folder", [&] { return win::CreateDirectory(root + "a"); }},
      {"change to it", [&] { return win::SetCurrentDirectory(root); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win::SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(win::GetLastError(), win::kErrorNotReady);
  }
}

TEST(WindowsDrivesTest, TheSystemDriveIsAReadyFixedDiskAndPathsAreMadeFull) {
  const auto drives = win::ListDrives();
  const auto c = std::find_if(drives.begin(), drives.end(),
                              [](const win::DriveInfo& d) { return d.letter == 'C'; });
  ASSERT_NE(c, drives.end());
  EXPECT_EQ(c->kind, win::DriveKind::kFixed);
  EXPECT_TRUE(c->ready);
  EXPECT_TRUE(win::DriveReady('c'));
  EXPECT_FALSE(win::DriveCurrentDirectory('C').empty());

  // The step into x and back out cancels, the closing backslash goes and the drive letter becomes
  // a capital.
  EXPECT_EQ(win::FullWindowsPath("c:\\NAL_TEP\\x\\..\\y\\"), "C:\\NAL_TEP\\y");
  EXPECT_EQ(win::FullWindowsPath("C:/NAL_TEP/./y"), "C:\\NAL_TEP\\y");
  // A root keeps its backslash, since C: alone means the current directory on that drive.
  EXPECT_EQ(win::FullWindowsPath("c:\\"), "C:\\");
  EXPECT_EQ(win::ToHostPath("C:\\NAL_TEP"), "C:\\NAL_TEP");
}

}  // namespace
