// A disc image as its readers see it. Windows reads the Joliet tree, Linux
// the ISO 9660 tree with its Rock Ridge names, and older systems the ISO 9660
// names alone; a disc is sound when every one of these views names the same
// files with the same bytes and every file lies within the volume and within
// the image file.
//
// The reader is bounded whatever the bytes: it follows no folder twice (a
// record that leads back to a folder above it is a loop and reported), goes
// no deeper than kMaxDepth, reads no more than kMaxFolderBytes of folders per
// tree and holds no more than kMaxFiles names per tree; it reads a file's
// bytes only to compare two views, a buffer at a time. It asks what a path
// names before it opens it, so a FIFO or a device is refused unread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/platform.h"

namespace naltep::disc {

inline constexpr std::uint64_t kBlockSize = 2048;
inline constexpr int kMaxDepth = 64;
inline constexpr std::uint64_t kMaxFolderBytes = 64u << 20;
inline constexpr std::size_t kMaxFiles = 100000;

// Whether the regular file `path` holds a disc image: an ISO 9660 volume
// descriptor at block 16. False for anything else, a FIFO included, which is
// not opened.
bool HoldsImage(const std::string& path);

// A file inside a disc image: "IMAGE" (its package "NALTEP") or
// "IMAGE:NAME" (the file NAME in it, "/" between folders), where IMAGE
// holds an image, whatever its name.
struct ImagePath {
  std::string image;
  std::string member;
};
std::optional<ImagePath> FindImagePath(const std::string& operand);

// A file's bytes inside the image.
struct Extent {
  std::uint64_t offset = 0;  // from the image's start
  std::uint64_t size = 0;
};

// The views of the disc in the image file `image`.
class Disc {
 public:
  explicit Disc(const std::string& image);

  // Empty when the image could be read as a disc at all, else why not.
  const std::string& Fatal() const { return fatal_; }
  // What is wrong with the disc: each a sentence that names the view and
  // the file it is about, in the order found; a control character in a
  // name is shown as "\xNN".
  const std::vector<std::string>& Problems() const { return problems_; }
  // The image file's size in bytes.
  std::uint64_t ImageSize() const { return imageSize_; }

  // The file `name` (a path from the root, "/" between folders) as Linux
  // names it (Rock Ridge), else as Windows does (Joliet), else by its ISO
  // 9660 name; nothing when no view holds it as a file.
  std::optional<Extent> Find(const std::string& name) const;

  struct Node {
    std::string name;  // as its view reads it (Rock Ridge, else ISO 9660; Joliet)
    bool folder = false;
    Extent extent;
    std::vector<Node> children;
    std::string isoName;  // in the ISO 9660 tree: the same record's ISO 9660 name
  };

 private:
  void Read(const std::string& image);
  // Opens the image and learns its size; false, with Fatal() set, when it
  // cannot.
  bool Open(const std::string& image, platform::Reader& in);
  // Reads the ISO 9660 tree (with its Rock Ridge names) and the Joliet
  // tree, when there is one, and compares them.
  void ReadTrees(platform::Reader& in, const std::uint8_t* isoRoot, const std::uint8_t* jolietRoot,
                 std::uint64_t volumeSize);

  std::string fatal_;
  std::vector<std::string> problems_;
  std::uint64_t imageSize_ = 0;
  // The ISO 9660 tree with its Rock Ridge and ISO 9660 names (the same
  // records), and the Joliet tree.
  Node rockRidge_;
  Node joliet_;
};

}  // namespace naltep::disc
