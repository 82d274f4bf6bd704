// What the form framework decides without any window: its arithmetic, the
// application title, and the lines of the drive box and directory list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tempdrive.h"
#include "vcl/application.h"
#include "vcl/filectrl.h"
#include "vcl/screen.h"

#ifdef _WIN32
#include "win/windows/api.h"
#else
#include <unistd.h>
#endif

namespace {

TEST(CoreMulDiv, RoundsToNearestWithHalvesAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {
      {17, 96, 120, 14},  // 13.6: the form font at 96 pixels per inch
      {85, 16, 19, 72},   // 71.58
      {28, 16, 19, 24},   // 23.58
      {5, 16, 19, 4},     // 4.21
      {1, 1, 2, 1},       // 0.5 rounds up
      {-1, 1, 2, -1},     // -0.5 rounds away from zero
      {3, 1, -2, -2},     // -1.5
      {0, 16, 19, 0},    {2000000000, 3, 3, 2000000000},  // no overflow on the way
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vcl::MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
  }
}

TEST(CoreApplicationTitle, IsTheFileNameWithoutFolderAndExtensionFirstCharacterAsStored) {
  struct Case {
    const char* path;
    const char* title;
  };
  const Case cases[] = {
      {"A:\\SETUP.EXE", "Setup"},     {"Z:\\media\\cd\\setup", "setup"},
      {"C:\\Install.bin", "Install"}, {"C:\\dir.d\\my.Setup.exe", "my.setup"},
      {"C:\\ÄNDERN.EXE", "Ändern"},   {"setup", "setup"},
      {"C:\\ÜBER ÖL.EXE", "Über öl"},
  };
  for (const Case& c : cases) EXPECT_EQ(vcl::TitleFromProgramPath(c.path), c.title) << c.path;
}

TEST(CoreDriveText, IsLetterAndLabelOrShareInLowerCase) {
  using win::DriveKind;
  struct Case {
    win::DriveInfo drive;
    const char* text;
  };
  const Case cases[] = {
      {{'A', DriveKind::kRemovable, "DISKETTE", "", true}, "a:"},
      {{'C', DriveKind::kFixed, "System", "", true}, "c: [system]"},
      {{'C', DriveKind::kFixed, "", "", true}, "c: []"},
      {{'D', DriveKind::kCdRom, "NAL TEP ÜBUNG", "", true}, "d: [nal tep übung]"},
      {{'R', DriveKind::kRamDisk, "RAM", "", true}, "r: [ram]"},
      {{'X', DriveKind::kRemote, "Daten", "\\\\SERVER\\Share", true}, "x: \\\\server\\share"},
      {{'Y', DriveKind::kRemote, "Daten", "", true}, "y: [daten]"},
  };
  for (const Case& c : cases) EXPECT_EQ(vcl::DriveText(c.drive), c.text) << c.text;
}

std::vector<std::string> Texts(const std::vector<vcl::TListLine>& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const vcl::TListLine& line : lines) texts.push_back(line.text);
  return texts;
}

TEST(CoreDirectoryLines, AreThePathLevelsIndented4PxEachThenTheSubdirectories) {
  using vcl::TLineIcon;
  const std::vector<vcl::TListLine> lines =
      vcl::DirectoryLines("C:\\NAL_TEP\\daten", {"alt", "Neu"});
  const std::vector<vcl::TListLine> expected = {
      {"C:\\", 0, TLineIcon::kFolderOpen},   {"NAL_TEP", 4, TLineIcon::kFolderOpen},
      {"daten", 8, TLineIcon::kFolderOpen},  {"alt", 12, TLineIcon::kFolderClosed},
      {"Neu", 12, TLineIcon::kFolderClosed},
  };
  EXPECT_EQ(lines, expected);

  EXPECT_EQ(Texts(vcl::DirectoryLines("C:\\", {"a"})), (std::vector<std::string>{"C:\\", "a"}));
  EXPECT_EQ(vcl::DirectoryLines("C:\\", {"a"})[1].indent, 4);
}

// Folders the user is not meant to see: on Windows those with the hidden or
// system attribute, elsewhere those whose names start with a dot.
void MakeHiddenFolders(const testsupport::TempDrive& drive) {
#ifdef _WIN32
  const struct {
    const char* name;
    DWORD attributes;
  } folders[] = {
      {"Versteckt", FILE_ATTRIBUTE_HIDDEN},
      {"System Volume Information", FILE_ATTRIBUTE_SYSTEM},
      {"$RECYCLE.BIN", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
  };
  for (const auto& folder : folders) {
    testsupport::MakeHostDir(drive.Host(folder.name));
    EXPECT_TRUE(SetFileAttributesW(testsupport::Utf8Path(drive.Host(folder.name)).c_str(),
                                   folder.attributes))
        << folder.name;
  }
#else
  testsupport::MakeHostDir(drive.Host(".versteckt"));
#endif
}

TEST(CoreVisibleSubdirectories, AreSortedWithoutRegardToCaseWithoutHiddenOnesOrFiles) {
  testsupport::TempDrive drive;
  for (const char* dir :
       {"zeta", "beta", "Alpha", "Übungen", "gamma", "Äpfel", "alpha2", "Anwendungen"}) {
    testsupport::MakeHostDir(drive.Host(dir));
  }
  MakeHiddenFolders(drive);
  testsupport::WriteHostFile(drive.Host("datei"), std::string("x"));
  // Umlauts sort beside their base letters, as Windows sorts for a German user.
  EXPECT_EQ(vcl::VisibleSubdirectories(drive.Root()),
            (std::vector<std::string>{"Alpha", "alpha2", "Anwendungen", "Äpfel", "beta", "gamma",
                                      "Übungen", "zeta"}));
  EXPECT_TRUE(vcl::VisibleSubdirectories(drive.Host("fehlt")).empty());
}

// The keys the list is sorted by: a name's key is made once, and the keys
// compare as bytes in the order the system shows the names in, case aside.
TEST(CoreNameSortKey, KeysCompareInTheSystemsOrderAndIgnoreCase) {
  const std::vector<std::string> ordered = {"Alpha", "alpha2",  "Anwendungen", "Äpfel",
                                            "beta",  "Übungen", "Ümlaut 2",    "zeta"};
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_LT(win::NameSortKey(ordered[i]), win::NameSortKey(ordered[i + 1]))
        << ordered[i] << " before " << ordered[i + 1];
  }
  const std::pair<const char*, const char*> sameButCase[] = {
      {"ALPHA", "alpha"}, {"Übungen", "übungen"}, {"Äpfel", "äPFEL"}};
  for (const auto& [a, b] : sameButCase) {
    EXPECT_EQ(win::NameSortKey(a), win::NameSortKey(b)) << a << " and " << b;
  }
}

#ifndef _WIN32
// A link counts as what it leads to: a link to a folder is a folder; a link
// to a file, or to nothing, is none.
TEST(CoreVisibleSubdirectories, FollowLinks) {
  testsupport::TempDrive drive;
  testsupport::MakeHostDir(drive.Host("ziel"));
  testsupport::WriteHostFile(drive.Host("datei"), std::string("x"));
  ASSERT_EQ(symlink(drive.Host("ziel").c_str(), drive.Host("ordner").c_str()), 0);
  ASSERT_EQ(symlink(drive.Host("datei").c_str(), drive.Host("zur-datei").c_str()), 0);
  ASSERT_EQ(symlink(drive.Host("fehlt").c_str(), drive.Host("ins-leere").c_str()), 0);
  EXPECT_EQ(vcl::VisibleSubdirectories(drive.Root()), (std::vector<std::string>{"ordner", "ziel"}));
}
#endif

TEST(CoreLowerCase, LowersAsciiAndLatin1LettersOnly) {
  EXPECT_EQ(vcl::LowerCase("ABC xyz ÄÖÜ ÀÞ × ß 1"), "abc xyz äöü àþ × ß 1");
}

}  // namespace
