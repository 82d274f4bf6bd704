// How the tool takes paths apart and makes the folders of a medium.
#include <gtest/gtest.h>

#include <string>

#include "support/tempdrive.h"
#include "tools/package.h"
#include "tools/platform.h"

namespace {

namespace platform = naltep::platform;

// The rows are edge cases as much as plain splits: the root is its own parent and has an empty
// name, a bare name has an empty parent, and a doubled separator counts as one. A backslash
// separates only on Windows; elsewhere "a\\b" is a single file name.
TEST(ToolPaths, JoinParentAndNameAsTheSystemWritesThem) {
  struct Case {
    std::string path, parent, name;
  };
  const Case cases[] = {
#ifdef _WIN32
      {"C:\\a\\b", "C:\\a", "b"}, {"C:\\a", "C:\\", "a"}, {"C:\\", "C:\\", ""},
      {"C:a", "C:", "a"},         {"a/b", "a", "b"},      {"a\\\\b", "a", "b"},
#else
      {"/a/b", "/a", "b"}, {"/a", "/", "a"},   {"/", "/", ""},
      {"a", "", "a"},      {"a//b", "a", "b"}, {"a\\b", "", "a\\b"},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ParentPath(c.path), c.parent) << c.path;
    EXPECT_EQ(platform::FileName(c.path), c.name) << c.path;
  }
  const std::string sep(1, platform::kSeparator);
  EXPECT_EQ(platform::JoinPath("dir", "x"), "dir" + sep + "x");
  // A folder that already ends in a separator gets no second one, and an empty folder adds none,
  // so "x" stays relative instead of becoming a path from the root.
  EXPECT_EQ(platform::JoinPath("dir" + sep, "x"), "dir" + sep + "x");
  EXPECT_EQ(platform::JoinPath("", "x"), "x");
#ifdef _WIN32
  EXPECT_EQ(platform::JoinPath("C:", "x"), "C:x");  // relative to drive C's current folder
#endif
}

// The stem becomes "setup" and only the last extension survives, so "a.tar.gz" gives "setup.gz". A
// dot in a folder's name or at the start of the file name does not begin an extension.
TEST(ToolPaths, TheSetupProgramKeepsItsExtensionOnTheMedium) {
  EXPECT_EQ(naltep::SetupFileName("build" + std::string(1, platform::kSeparator) + "setup.exe"),
            "setup.exe");
  EXPECT_EQ(naltep::SetupFileName("setup"), "setup");
  EXPECT_EQ(naltep::SetupFileName("my.dir" + std::string(1, platform::kSeparator) + "setup"),
            "setup");
  EXPECT_EQ(naltep::SetupFileName(".hidden"), "setup");
  EXPECT_EQ(naltep::SetupFileName("a.tar.gz"), "setup.gz");
}

TEST(ToolPaths, MakeDirectoriesMakesEveryMissingLevelAndStopsAtAFile) {
  testsupport::TempDrive drive;
  const std::string deep =
      platform::JoinPath(platform::JoinPath(platform::JoinPath(drive.Root(), "a"), "b"), "c");
  ASSERT_TRUE(platform::MakeDirectories(deep));
  EXPECT_EQ(platform::Status(deep)->kind, platform::FileKind::kDirectory);
  EXPECT_TRUE(platform::MakeDirectories(deep));  // already there

  testsupport::WriteHostFile(drive.Host("datei"), std::string("x"));
  // A file in the way makes the call fail both as the last level and as a level in between. The
  // status checks below show that the file keeps its one byte.
  EXPECT_FALSE(platform::MakeDirectories(drive.Host("datei")));
  EXPECT_FALSE(platform::MakeDirectories(platform::JoinPath(drive.Host("datei"), "unter")));
  EXPECT_EQ(platform::Status(drive.Host("datei"))->kind, platform::FileKind::kFile);
  EXPECT_EQ(platform::Status(drive.Host("datei"))->size, 1u);
  EXPECT_EQ(platform::Status(drive.Host("fehlt"))->kind, platform::FileKind::kMissing);
}

}  // namespace
