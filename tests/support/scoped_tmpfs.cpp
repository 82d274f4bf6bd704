#include "support/scoped_tmpfs.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace testsupport {

ScopedTmpfs::ScopedTmpfs(const std::string& folder, int sizeKib)
    : folder_(folder), options_("size=" + std::to_string(sizeKib) + "k") {
  std::filesystem::create_directories(folder_);
  if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options_.c_str()) != 0) {
    why_ = "no tmpfs on " + folder_ + ": mount refused (" + std::strerror(errno) + ")";
    return;
  }
  mounted_ = true;
}

ScopedTmpfs::~ScopedTmpfs() {
  // Detached, so that a process still standing in the folder does not keep
  // the mount alive after the test.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

bool ScopedTmpfs::RemountReadOnly() {
  if (!mounted_) return false;
  const unsigned long flags = MS_REMOUNT | MS_RDONLY;
  if (mount(nullptr, folder_.c_str(), nullptr, flags, options_.c_str()) == 0) return true;
  why_ = "cannot remount " + folder_ + " read-only (" + std::strerror(errno) + ")";
  return false;
}

}  // namespace testsupport
