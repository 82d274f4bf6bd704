// The medium as a disc image: an ISO 9660 image with Joliet and Rock Ridge
// names that holds the setup program, the package and, for the Windows
// program, an "autorun.inf". The images are written with libisofs (iso.cpp,
// Linux only); the Windows build has no libisofs and says so
// (windows/iso.cpp). disc.h reads them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace naltep::iso {

inline constexpr const char* kDefaultLabel = "NALTEP";
inline constexpr const char* kAutorunFileName = "autorun.inf";

struct ImageRequest {
  std::string sourceDir;
  std::string image;
  // The setup program to put on the disc; none when empty.
  std::optional<std::string> setup;
  std::string label = kDefaultLabel;
};

struct ImageResult {
  std::vector<std::string> errors;  // each names the file it is about
  std::uint64_t packageSize = 0;
  std::uint64_t imageSize = 0;
  bool ok() const { return errors.empty(); }
};

// Writes the image: the package made from the application's files in
// sourceDir, the setup program and, when its name ends in ".exe", an
// "autorun.inf" that starts it and shows its icon; a Linux setup program
// laid out with what it carries (a "qt.conf" beside it) brings that file
// and its folder "lib" along. The same input gives the
// same bytes: every time stamp is fixed and nothing is random. The image is
// written under a temporary name and renamed when complete.
ImageResult PackImage(const ImageRequest& request);

}  // namespace naltep::iso
