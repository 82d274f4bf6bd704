// A disc for the length of one test: an ISO 9660 image with a label, mounted
// on a folder through FUSE by fuseiso (scripts/lib/disc.sh), as a disc image
// is used where the kernel has no ISO 9660 driver. A test asks mounted() and
// skips with why() when the machine has no FUSE or no fuseiso.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

class FuseDisc {
 public:
  using Files = std::map<std::string, std::vector<std::uint8_t>>;

  // Makes `image` labelled `label`, holding `files` (at least one), and
  // mounts it on `folder`.
  FuseDisc(const std::string& image, const std::string& folder, const std::string& label,
           const Files& files);
  ~FuseDisc();
  FuseDisc(const FuseDisc&) = delete;
  FuseDisc& operator=(const FuseDisc&) = delete;

  bool mounted() const { return mounted_ && why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace testsupport
