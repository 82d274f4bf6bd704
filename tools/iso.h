// The medium as a disc image: an ISO 9660 image with Joliet and Rock Ridge
// names that holds the package and what goes beside it (medium.h). The images are written with
// libisofs (iso.cpp, Linux only); the Windows build has no libisofs and says so (windows/iso.cpp).
// disc.h reads them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/medium.h"

namespace naltep::iso {

inline constexpr const char* kDefaultLabel = "NALTEP";

struct ImageRequest {
  std::string sourceDir;
  std::string image;
  // What goes beside the package (medium.h's MediumFiles).
  std::vector<MediumFile> files;
  std::string label = kDefaultLabel;
};

struct ImageResult {
  std::vector<std::string> errors;  // each names the file it is about
  std::uint64_t packageSize = 0;
  std::uint64_t imageSize = 0;
  bool ok() const { return errors.empty(); }
};

// Writes the image: the package made from the application's files in
// sourceDir and, beside it, `files`. The same input gives the same bytes:
// every time stamp is fixed and nothing is random. The image is written
// under a temporary name and renamed when complete.
ImageResult PackImage(const ImageRequest& request);

}  // namespace naltep::iso
