// A small ext4 volume with a label, in an image file looped and mounted on a
// folder for the length of one test: a real volume whose label only the
// volume itself knows where no udev keeps /dev/disk/by-label. Mounting needs
// privileges; a test asks mounted() and skips with why() when the machine
// refuses.
#pragma once

#include <string>

namespace testsupport {

class LoopVolume {
 public:
  // Makes `image` (4 MiB, ext4 labelled `label`) and mounts it on `folder`.
  LoopVolume(const std::string& image, const std::string& folder, const std::string& label);
  ~LoopVolume();
  LoopVolume(const LoopVolume&) = delete;
  LoopVolume& operator=(const LoopVolume&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace testsupport
