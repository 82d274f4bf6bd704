// A small tmpfs mounted on a folder for the length of one test, for real
// full-disk, read-only and RAM-disk cases. Mounting needs privileges; a test
// asks mounted() and skips with why() when the machine refuses.
#pragma once

#include <string>

namespace testsupport {

class ScopedTmpfs {
 public:
  // Creates `folder` if needed and mounts a tmpfs of `sizeKib` KiB on it.
  ScopedTmpfs(const std::string& folder, int sizeKib);
  ~ScopedTmpfs();
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

  // Makes the mounted file system read-only, as a write-protected medium.
  bool RemountReadOnly();

 private:
  std::string folder_;
  std::string options_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace testsupport
