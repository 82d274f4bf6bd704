#include "support/loop_volume.h"

#include <sys/mount.h>

#include <filesystem>

#include "support/shell.h"

namespace testsupport {

LoopVolume::LoopVolume(const std::string& image, const std::string& folder,
                       const std::string& label)
    : folder_(folder) {
  std::filesystem::create_directories(folder_);
  if (!RunQuietly("truncate -s 4M " + ShellQuoted(image)) ||
      !RunQuietly("mkfs.ext4 -q -F -L " + ShellQuoted(label) + " " + ShellQuoted(image))) {
    why_ = "mkfs.ext4 could not make " + image;
    return;
  }
  if (!RunQuietly("mount -o loop " + ShellQuoted(image) + " " + ShellQuoted(folder_))) {
    why_ = "no loop mount of " + image + " on " + folder_ + ": mount refused";
    return;
  }
  mounted_ = true;
}

LoopVolume::~LoopVolume() {
  // Detached, so that a process still standing in the folder does not keep
  // the mount alive; the loop device goes with the last user.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace testsupport
