// Disc images need libisofs, which the Windows build does not have.
#include "tools/iso.h"

namespace naltep::iso {
namespace {

constexpr const char* kNeedsLinux = "disc images need the Linux build of naltep";

}  // namespace

ImageResult PackImage(const ImageRequest&) { return {{std::string("--iso: ") + kNeedsLinux}}; }

ImagePackage::ImagePackage(const ImagePath& path) : error_(path.image + ": " + kNeedsLinux) {}

ImagePackage::~ImagePackage() = default;

std::string ImagePackage::Path() const { return {}; }

}  // namespace naltep::iso
