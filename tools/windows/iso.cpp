// Disc images are written with libisofs, which the Windows build does not
// have; it reads them (disc.h) all the same.
#include "tools/iso.h"

namespace naltep::iso {

ImageResult PackImage(const ImageRequest&) {
  return {{"--iso: disc images are written by the Linux build of naltep"}};
}

}  // namespace naltep::iso
