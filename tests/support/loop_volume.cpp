#include "support/loop_volume.h"

#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>

namespace testsupport {

namespace {

// Runs a command line quietly; true when it succeeded.
bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

LoopVolume::LoopVolume(const std::string& image, const std::string& folder,
                       const std::string& label)
    : folder_(folder) {
  std::filesystem::create_directories(folder_);
  if (!Run("truncate -s 4M " + Quoted(image)) ||
      !Run("mkfs.ext4 -q -F -L " + Quoted(label) + " " + Quoted(image))) {
    why_ = "mkfs.ext4 could not make " + image;
    return;
  }
  if (!Run("mount -o loop " + Quoted(image) + " " + Quoted(folder_))) {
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
