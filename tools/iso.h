// The medium as a disc image: an ISO 9660 image with Joliet and Rock Ridge
// names that holds the setup program, the package and, for the Windows
// program, an "autorun.inf"; and a package read back out of such an image.
// The images are written and read with libisofs (iso.cpp, Linux only); the
// Windows build has no libisofs and says so (windows/iso.cpp).
#pragma once

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace naltep::iso {

inline constexpr const char* kDefaultLabel = "NALTEP";
inline constexpr const char* kAutorunFileName = "autorun.inf";

// A package inside an image is named "IMAGE.iso" (its package "NALTEP") or
// "IMAGE.iso:NAME" (the file NAME in it); the suffix in any case.
struct ImagePath {
  std::string image;
  std::string member;
};
inline bool IsImageName(const std::string& name) {
  const std::string suffix = ".iso";
  if (name.size() <= suffix.size()) return false;
  std::string end = name.substr(name.size() - suffix.size());
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == suffix;
}
inline std::optional<ImagePath> ParseImagePath(const std::string& path) {
  if (IsImageName(path)) return ImagePath{path, "NALTEP"};
  const std::size_t colon = path.rfind(':');
  if (colon == std::string::npos || colon + 1 == path.size()) return std::nullopt;
  if (!IsImageName(path.substr(0, colon))) return std::nullopt;
  return ImagePath{path.substr(0, colon), path.substr(colon + 1)};
}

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

// A package taken out of an image into memory; while it lives, the package
// is a file at Path() that the package library reads like any other.
class ImagePackage {
 public:
  explicit ImagePackage(const ImagePath& path);
  ~ImagePackage();
  ImagePackage(const ImagePackage&) = delete;
  ImagePackage& operator=(const ImagePackage&) = delete;

  // Empty when the package was taken out, else why not.
  const std::string& Error() const { return error_; }
  std::string Path() const;

 private:
  // The memory file that holds the package; the Windows build, which
  // reads no images, never opens one.
  [[maybe_unused]] int fd_ = -1;
  std::string error_;
};

}  // namespace naltep::iso
