#include "scoped_tmpfs.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace wintest {

ScopedTmpfs::ScopedTmpfs(const std::string& folder, int sizeKib)
    : folder_(folder), options_("size=" + std::to_string(sizeKib) + "k") {
  std::filesystem::create_directories(folder_);
  if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options_.c_str()) == 0) {
    mounted_ = true;
  } else {
    why_ = "cannot mount a tmpfs on " + folder_ + ": " + std::strerror(errno);
  }
}

ScopedTmpfs::~ScopedTmpfs() {
  // Lazily, so that a test that left its working directory inside does not
  // leave the mount behind.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

bool ScopedTmpfs::RemountReadOnly() {
  if (!mounted_) return false;
  if (mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0) {
    return true;
  }
  why_ = "cannot remount " + folder_ + " read-only: " + std::strerror(errno);
  return false;
}

}  // namespace wintest
