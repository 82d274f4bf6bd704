// The drive list: letter order, readiness, and the kind of drive told by
// the file system that holds each drive's folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fuse_disc.h"
#include "support/scoped_tmpfs.h"
#include "support/tempdrive.h"
#include "win/drives.h"
#include "win/posix/stand_in.h"

namespace {

using testsupport::TempDrive;
using win::DriveKind;

TEST(ListDrivesTest, ListsTheTableInLetterOrderWithKindAndReadiness) {
  TempDrive drive;
  testsupport::ScopedTmpfs ram(drive.Host("ram"), 64);
  if (!ram.mounted()) GTEST_SKIP() << ram.why();

  win::SetDriveTable({{'P', "/proc"},
                      {'M', drive.Host("missing")},
                      {'C', drive.Root()},
                      {'R', drive.Host("ram")}});
  const std::vector<win::DriveInfo> drives = win::ListDrives();
  const struct {
    char letter;
    std::optional<DriveKind> kind;  // nothing: depends on where the machine keeps /tmp
    bool ready;
  } expected[] = {
      {'C', std::nullopt, true},
      {'M', DriveKind::kFixed, false},
      {'P', DriveKind::kFixed, true},
      {'R', DriveKind::kRamDisk, true},
  };
  ASSERT_EQ(drives.size(), std::size(expected));
  for (std::size_t i = 0; i < drives.size(); ++i) {
    SCOPED_TRACE(expected[i].letter);
    EXPECT_EQ(drives[i].letter, expected[i].letter);
    EXPECT_EQ(drives[i].ready, expected[i].ready);
    if (expected[i].kind) {
      EXPECT_EQ(drives[i].kind, *expected[i].kind);
    }
    EXPECT_EQ(drives[i].networkName, "");  // none of them is a network drive
  }
}

TEST(ListDrivesTest, ADriveInsideAMountedFileSystemTakesItsKind) {
  TempDrive drive;
  testsupport::ScopedTmpfs ram(drive.Host("ram"), 64);
  if (!ram.mounted()) GTEST_SKIP() << ram.why();
  testsupport::MakeHostDir(drive.Host("ram/deep/er"));

  win::SetDriveTable({{'R', drive.Host("ram/deep/er")}});
  const std::vector<win::DriveInfo> drives = win::ListDrives();
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].kind, DriveKind::kRamDisk);
  EXPECT_TRUE(drives[0].ready);
}

// A disc image that fuseiso mounted is a CD drive with the image's label.
TEST(ListDrivesTest, ADiscImageMountedThroughFuseIsACdDriveWithItsLabel) {
  TempDrive drive;
  testsupport::FuseDisc disc(drive.Host("disc.iso"), drive.Host("disc"), "NALTEP",
                             {{"liesmich.txt", {'t', 'e', 'x', 't'}}});
  if (!disc.mounted()) GTEST_SKIP() << disc.why();

  win::SetDriveTable({{'C', drive.Root()}, {'D', drive.Host("disc")}});
  const std::vector<win::DriveInfo> drives = win::ListDrives();
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[1].kind, DriveKind::kCdRom);
  EXPECT_EQ(drives[1].volumeLabel, "NALTEP");
  EXPECT_TRUE(drives[1].ready);
  EXPECT_NE(drives[0].kind, DriveKind::kCdRom);
}

}  // namespace
