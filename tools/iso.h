// The medium as a disc image: an ISO 9660 image with Joliet and Rock Ridge
// names that holds the package and what goes beside it (medium.h). The images are written with
// libisofs (iso.cpp, Linux only); the Windows build has no libisofs and says so (windows/iso.cpp).
// disc.h reads them back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/medium.h"
#include "tools/sign.h"

namespace naltep::iso {

inline constexpr const char* kDefaultLabel = "NALTEP";

struct ImageRequest {
  std::string sourceDir;
  std::string image;
  // What goes beside the package (medium.h's MediumFiles).
  std::vector<MediumFile> files;
  std::string label = kDefaultLabel;
  // Told how many of the image's bytes are written, of how many, as the
  // writing goes on; may be empty.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress = nullptr;
  // Signs the setup program (setup.exe) as it goes onto the disc.
  std::optional<sign::Signing> signing = std::nullopt;
};

struct ImageResult {
  std::vector<std::string> errors;    // each names the file it is about
  std::vector<std::string> warnings;  // about the package (PlanWarnings)
  std::uint64_t packageSize = 0;
  std::uint64_t imageSize = 0;
  bool ok() const { return errors.empty(); }
};

// What is wrong with `label` as a volume label: 1 to 32 of A to Z, 0 to 9
// and _; nothing when ISO 9660 allows it.
std::optional<std::string> CheckLabel(const std::string& label);

// Writes the image: the package made from the application's files in
// sourceDir and, beside it, `files`. The same input gives the same bytes:
// every time stamp is fixed and nothing is random; the volume's own time
// is SOURCE_DATE_EPOCH's or follows from the image's bytes. Everything
// that can be checked is checked before anything is written: the label,
// the folder of the image, the files, the package's size, the free space.
// The image is written once, nothing is copied first, under a temporary
// name renamed when complete.
ImageResult PackImage(const ImageRequest& request);

}  // namespace naltep::iso
