// Windows has no tmpfs to mount: every test that needs one says so and skips.
#include <filesystem>

#include "support/scoped_tmpfs.h"

namespace testsupport {

ScopedTmpfs::ScopedTmpfs(const std::string& folder, int /*sizeKib*/) : folder_(folder) {
  std::filesystem::create_directories(folder_);
  why_ = "no tmpfs on Windows";
}

ScopedTmpfs::~ScopedTmpfs() = default;

bool ScopedTmpfs::RemountReadOnly() { return false; }

}  // namespace testsupport
