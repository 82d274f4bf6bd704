// Disc images are written with libisofs, which the Windows build does not
// have; it reads them (disc.h) all the same.
#include "tools/iso.h"

namespace naltep::iso {

std::optional<std::string> CheckLabel(const std::string& /*label*/) { return std::nullopt; }

ImageResult PackImage(const ImageRequest&) {
  return {{"--iso: disc images are written by the Linux build of naltep"}, {}, 0, 0};
}

}  // namespace naltep::iso
