/*
 * Reads the folders of a disc image as different readers would see them and collects what is
 * wrong. Disc::Read finds the volume descriptors; one TreeReader then walks the ISO 9660 tree,
 * filling two trees from the same records, one with Rock Ridge names and one with the plain ones,
 * and another walks the Joliet tree. CheckFiles holds the files against the bounds of volume and
 * image, and Comparison holds the Rock Ridge and Joliet trees against each other. They share one
 * list of problems; a fatal fault ends the reading early. Disc::Find searches the finished trees.
 */
#include "tools/disc.h"

#include <algorithm>
#include <set>
#include <utility>

#include "tools/platform.h"

namespace naltep::disc {
namespace {

using platform::Reader;

// ISO 9660 leaves the first 16 blocks to the system, so the descriptors start at byte 32768.
constexpr std::uint64_t kFirstDescriptor = 16;
constexpr int kMaxDescriptors = 64;
// A record's system use area may continue elsewhere (a "CE" entry); so many
// continuations per record at most, each at most a block.
constexpr int kMaxContinuations = 32;
constexpr std::size_t kCompareChunk = std::size_t{64} << 10;
// The smallest directory record: 33 bytes and a name of one.
constexpr std::size_t kMinRecordLength = 34;

constexpr const char* kIsoView = "ISO 9660";
constexpr const char* kLinuxView = "Linux (Rock Ridge)";
constexpr const char* kWindowsView = "Windows (Joliet)";

using Byte = std::uint8_t;

// ISO 9660 stores its block numbers and sizes in both byte orders, low byte first, and the code
// reads that first half. Each byte is widened before its shift, since an int would overflow for a
// top byte of 80 or more.
std::uint32_t Le32(const Byte* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint16_t Le16(const Byte* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Rounds up, so a partly used block counts: with blocks of 2048 bytes, an end at 2049 needs 2
// blocks.
std::uint64_t BlocksUpTo(std::uint64_t end) { return (end + kBlockSize - 1) / kBlockSize; }

bool operator==(const Extent& a, const Extent& b) {
  return a.offset == b.offset && a.size == b.size;
}

// `count` bytes at `offset`, when the image holds them all.
std::optional<std::vector<Byte>> ReadBytes(Reader& in, std::uint64_t offset, std::uint64_t count) {
  // The buffer is made before the read, so callers bound count first: by the folder budget, or by
  // one block.
  std::vector<Byte> bytes(static_cast<std::size_t>(count));
  if (in.ReadAt(reinterpret_cast<char*>(bytes.data()), bytes.size(), offset) !=
      static_cast<std::int64_t>(bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

// Appends the code point `c` to `out` in UTF-8.
void AppendUtf8(std::string& out, std::uint32_t c) {
  // The branch is the number of bytes needed, from one to four. U+00FC takes two: c0 with fc >> 6,
  // which is 3, gives c3, and 80 with the low six bits, 3c, gives bc.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// A Joliet name (UCS-2, big-endian; surrogate pairs read as UTF-16) in
// UTF-8; a unit that pairs with nothing becomes U+FFFD.
std::string FromUcs2(const Byte* p, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    std::uint32_t c = static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
    if (c >= 0xd800 && c < 0xdc00 && i + 3 < length) {
      const std::uint32_t low = static_cast<std::uint32_t>(p[i + 2] << 8 | p[i + 3]);
      if (low >= 0xdc00 && low < 0xe000) {
        // The pair d83d de00 becomes 10000 + (3d << 10) + 200, which is U+1F600. The extra step
        // after it skips the low half.
        c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
        i += 2;
      } else {
        // The unit after it is not consumed; the next turn reads it as a character of its own.
        c = 0xfffd;
      }
    } else if (c >= 0xd800 && c < 0xe000) {
      c = 0xfffd;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// A file name without its version (";1") and, for a name without an
// extension, without the dot before it ("README.;1" is "README").
std::string WithoutVersion(std::string name, bool folder) {
  if (folder) return name;
  const std::size_t semicolon = name.rfind(';');
  if (semicolon != std::string::npos) name.erase(semicolon);
  // The size check keeps a name that is only a dot from becoming empty.
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  return name;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// What the system use area of a record says for Rock Ridge.
struct SystemUse {
  std::optional<std::string> name;    // NM
  std::optional<std::uint32_t> mode;  // PX
  bool relocated = false;             // CL, PL or RE: a folder moved elsewhere
  bool damaged = false;
};

// One tree of the disc, read folder by folder within its bounds.
class TreeReader {
 public:
  TreeReader(Reader& in, std::uint64_t imageSize, std::uint64_t volumeSize, bool joliet,
             std::vector<std::string>& problems)
      : in_(in),
        imageSize_(imageSize),
        volumeSize_(volumeSize),
        joliet_(joliet),
        view_(joliet ? kWindowsView : kIsoView),
        problems_(problems) {}

  // Reads the tree whose root record is `root` into `tree` (Rock Ridge
  // names) and `isoTree` (ISO 9660 names, the same records); the Joliet
  // tree only into `tree`.
  void Read(const Byte* root, Disc::Node& tree, Disc::Node* isoTree) {
    tree.folder = true;
    tree.extent = ExtentOf(root);
    if (isoTree) *isoTree = tree;
    Folder(tree, isoTree, "", 0);
  }

  bool HasRockRidge() const { return susp_; }

 private:
  static Extent ExtentOf(const Byte* record) {
    // The block number is at byte 2 and the size at byte 10. Byte 1 counts blocks of extended
    // attributes that come before the data. The product is made in 64 bits, because a 32-bit block
    // number times the block size may not fit in 32. Block 20 with no attributes starts at byte
    // 40960.
    return {(std::uint64_t{Le32(record + 2)} + record[1]) * kBlockSize, Le32(record + 10)};
  }

  void Problem(const std::string& text) { problems_.push_back(text); }

  // Whether the folder's extent lies within the volume and the image.
  bool Reachable(const Extent& extent, const std::string& path) {
    const std::uint64_t end = extent.offset + extent.size;
    const std::string what = std::string(view_) + "'s folder " + (path.empty() ? "/" : path);
    if (end > volumeSize_) {
      Problem("the volume ends at block " + std::to_string(volumeSize_ / kBlockSize) + ", but " +
              what + " needs blocks up to " + std::to_string(BlocksUpTo(end)));
      return false;
    }
    if (end > imageSize_) {
      Problem("the image ends at block " + std::to_string(imageSize_ / kBlockSize) + ", but " +
              what + " needs blocks up to " + std::to_string(BlocksUpTo(end)));
      return false;
    }
    return true;
  }

  // Reads one folder into memory and adds its children to both trees, going down into each
  // subfolder as it is met. A record that cannot be used is reported and skipped, while a damaged
  // one ends the folder, as the start of the next can no longer be found.
  void Folder(Disc::Node& folder, Disc::Node* isoFolder, const std::string& path, int depth) {
    const std::string shown = path.empty() ? "/" : path;
    // Once a limit for the whole tree is passed, outer folders are still in their loops and would
    // otherwise open more.
    if (stopped_) return;
    if (depth > kMaxDepth) {
      Problem(std::string(view_) + ": " + shown + ": folders more than " +
              std::to_string(kMaxDepth) + " deep; not read");
      return;
    }
    // Offsets stay in the set after a folder is done, so each place on the disc is read as a
    // folder once at most, whether the second record for it sits below it or elsewhere.
    if (!visited_.insert(folder.extent.offset).second) {
      Problem(std::string(view_) + ": " + shown +
              " leads back to a folder that was read already (a loop); not followed");
      return;
    }
    if (!Reachable(folder.extent, path)) return;
    // Held against what is left for the whole tree before the buffer is made, so a wrong size in a
    // record cannot ask for an arbitrary amount of memory.
    if (folder.extent.size > budget_) {
      Problem(std::string(view_) + ": more than " + std::to_string(kMaxFolderBytes >> 20) +
              " MiB of folders; the rest not read");
      stopped_ = true;
      return;
    }
    budget_ -= folder.extent.size;
    const auto bytes = ReadBytes(in_, folder.extent.offset, folder.extent.size);
    if (!bytes) {
      Problem(std::string(view_) + ": " + shown + ": cannot read: " + platform::LastErrorText());
      return;
    }

    std::set<std::string> names;
    std::set<std::string> isoNames;
    std::uint64_t position = 0;
    int index = 0;
    while (position < bytes->size()) {
      // A record may not cross a block boundary, so each is measured against the end of its own
      // block: at byte 2040 that is 2048, or less when the folder ends earlier.
      const std::uint64_t blockEnd =
          std::min<std::uint64_t>(bytes->size(), (position / kBlockSize + 1) * kBlockSize);
      const Byte* record = bytes->data() + position;
      const std::size_t length = record[0];
      if (length == 0) {  // the rest of the block is unused
        position = blockEnd;
        continue;
      }
      // The name's length is read only from a record that lies whole in its block.
      const bool fits = length >= kMinRecordLength && position + length <= blockEnd;
      const std::size_t nameLength = fits ? record[32] : 0;
      if (!fits || 33 + nameLength > length) {
        Problem(std::string(view_) + ": " + shown + ": a damaged record at byte " +
                std::to_string(position) + " of the folder; the rest of it not read");
        return;
      }
      position += length;
      ++index;
      // A name of even length is followed by a padding byte, so that the system use area starts at
      // an even offset: names of 8 and of 9 bytes both put it at 42.
      const std::size_t useStart = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
      const Byte* use = record + std::min(useStart, length);
      const std::size_t useLength = length - std::min(useStart, length);
      if (index <= 2) {  // the folder itself, then its parent
        // The two records are named by a single byte, 0 for the folder and 1 for its parent, hence
        // index - 1.
        if (nameLength != 1 || record[33] != index - 1) {
          Problem(std::string(view_) + ": " + shown +
                  ": the folder does not start with its records for . and ..; not read");
          return;
        }
        // Only the root of the ISO 9660 tree is asked. It happens at the first record, before any
        // child's name is read, so the answer holds for every record after it; for Joliet susp_
        // stays false.
        if (index == 1 && depth == 0 && !joliet_) FindSuspIndicator(use, useLength);
        continue;
      }
      const Byte flags = record[25];
      if (flags & 0x04) continue;  // an associated file, which readers pass over
      const bool isFolder = (flags & 0x02) != 0;
      const std::string isoName = WithoutVersion(
          joliet_ ? FromUcs2(record + 33, nameLength)
                  : std::string(reinterpret_cast<const char*>(record + 33), nameLength),
          isFolder);
      std::string name = isoName;
      if (susp_) {
        const SystemUse su = ReadSystemUse(use, useLength);
        const std::string at = Join(path, isoName);
        // Not skipped: whatever was read before the damage is still used below.
        if (su.damaged)
          Problem(std::string(kLinuxView) + ": " + at + ": damaged Rock Ridge entries");
        if (su.relocated) {
          Problem(std::string(kLinuxView) + ": " + at +
                  ": a relocated folder (more than 8 levels deep), which naltep does not read");
          continue;
        }
        if (su.mode) {
          // The POSIX file type bits, in octal: 0100000 is a regular file and 040000 a folder. A
          // symbolic link, 0120000, is reported and left out.
          const std::uint32_t type = *su.mode & 0170000;
          if (type != 0100000 && type != 040000) {
            Problem(std::string(kLinuxView) + ": " + at + " is neither a file nor a folder");
            continue;
          }
          if ((type == 040000) != isFolder) {
            Problem(std::string(kLinuxView) + ": " + at + " is a " +
                    (isFolder ? "file" : "folder") + " there but a " +
                    (isFolder ? "folder" : "file") + " in the ISO 9660 tree");
            continue;
          }
        }
        if (su.name) name = *su.name;
      }
      const std::string viewName = susp_ ? kLinuxView : view_;
      const std::string at = Join(path, name);
      // A slash would break the paths that Lookup splits. The length 2 is given because the
      // literal would otherwise end at its zero byte.
      if (name.empty() || name == "." || name == ".." ||
          name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        Problem(viewName + ": " + shown + ": a file with the unusable name '" + name + "'");
        continue;
      }
      if (flags & 0x80) {
        Problem(viewName + ": " + at + " is stored in several extents, which naltep does not read");
        continue;
      }
      // Unit size and gap size of interleaved storage; the code takes a file as one unbroken run
      // of bytes, which holds only when both are 0.
      if (record[26] != 0 || record[27] != 0) {
        Problem(viewName + ": " + at + " is stored interleaved, which naltep does not read");
        continue;
      }
      // Since a repeated name is not added, the names within a folder are unique, and Lookup and
      // Comparison can take the first match.
      if (!names.insert(name).second) {
        Problem(viewName + ": " + shown + " holds two files named " + name);
        continue;
      }
      if (isoFolder && !isoNames.insert(isoName).second) {
        Problem(std::string(kIsoView) + ": " + shown + " holds two files named " + isoName);
        continue;
      }
      if (++files_ > kMaxFiles) {
        Problem(std::string(view_) + ": more than " + std::to_string(kMaxFiles) +
                " files; the rest not read");
        stopped_ = true;
        return;
      }
      Disc::Node child{name, isFolder, ExtentOf(record), {}};
      folder.children.push_back(child);
      if (isoFolder) {
        child.name = isoName;
        isoFolder->children.push_back(child);
      }
      if (isFolder) {
        // The references to the new children hold during the call, for it adds only to their own
        // lists; this folder's list grows again after it returns.
        Folder(folder.children.back(), isoFolder ? &isoFolder->children.back() : nullptr, at,
               depth + 1);
      }
    }
  }

  // The root folder's first record says whether the records carry system
  // use entries, and so Rock Ridge.
  void FindSuspIndicator(const Byte* use, std::size_t length) {
    // An SP entry: its length, then the check bytes be and ef that tell it from chance data. Byte
    // 6 says how many bytes to pass over at the start of the area in later records.
    if (length >= 7 && use[0] == 'S' && use[1] == 'P' && use[2] >= 7 && use[4] == 0xbe &&
        use[5] == 0xef) {
      susp_ = true;
      skip_ = use[6];
    }
  }

  // Walks the entries of a record's area, each with a two-letter signature and its own length, and
  // follows continuations until none is left. On damage it returns what it has so far, marked as
  // such.
  SystemUse ReadSystemUse(const Byte* use, std::size_t length) {
    SystemUse su;
    std::vector<Byte> area;
    const Byte* p = use + std::min<std::size_t>(skip_, length);
    std::size_t left = length - std::min<std::size_t>(skip_, length);
    // A continuation area still to read, when its size is not 0.
    Extent next{};
    int continuations = 0;
    for (;;) {
      // Fewer than 4 bytes cannot hold an entry and are padding; ST ends the area early.
      if (left < 4 || (p[0] == 'S' && p[1] == 'T')) {
        if (next.size == 0) break;
        // The count stops entries that continue into each other in a ring.
        if (++continuations > kMaxContinuations || next.size > kBlockSize ||
            next.offset + next.size > std::min(volumeSize_, imageSize_)) {
          su.damaged = true;
          break;
        }
        auto bytes = ReadBytes(in_, next.offset, next.size);
        if (!bytes) {
          su.damaged = true;
          break;
        }
        area = std::move(*bytes);
        p = area.data();
        left = area.size();
        // Cleared, so that the walk ends after this area unless it holds a CE of its own.
        next = {};
        continue;
      }
      const std::size_t entryLength = p[2];
      // The length includes the 4 bytes of the entry's head; a length of 0 would keep the loop in
      // place forever.
      if (entryLength < 4 || entryLength > left) {
        su.damaged = true;
        break;
      }
      const std::string signature(reinterpret_cast<const char*>(p), 2);
      if (signature == "CE" && entryLength >= 28) {
        // Only noted here and followed when the current area is used up, since entries may come
        // after it. Block 30 with offset 100 is byte 61540.
        next = Extent{std::uint64_t{Le32(p + 4)} * kBlockSize + Le32(p + 12), Le32(p + 20)};
      } else if (signature == "NM" && entryLength >= 5) {
        if ((p[4] & 0x06) == 0) {  // not "." or ".."
          if (!su.name) su.name.emplace();
          su.name->append(reinterpret_cast<const char*>(p + 5), entryLength - 5);
        }
      } else if (signature == "PX" && entryLength >= 36) {
        su.mode = Le32(p + 4);
      } else if (signature == "CL" || signature == "PL" || signature == "RE") {
        su.relocated = true;
      }
      p += entryLength;
      left -= entryLength;
    }
    return su;
  }

  Reader& in_;
  std::uint64_t imageSize_;
  std::uint64_t volumeSize_;
  bool joliet_;
  const char* view_;
  std::vector<std::string>& problems_;
  std::set<std::uint64_t> visited_;
  std::uint64_t budget_ = kMaxFolderBytes;
  std::size_t files_ = 0;
  bool stopped_ = false;
  bool susp_ = false;
  std::size_t skip_ = 0;
};

// Where two views disagree: the same names for the same files, with the
// same bytes.
class Comparison {
 public:
  Comparison(Reader& in, std::uint64_t imageSize, std::vector<std::string>& problems)
      : in_(in), imageSize_(imageSize), budget_(2 * imageSize), problems_(problems) {}

  // Pairs the children of two folders by exact name first and by likeness only afterwards, so that
  // a shortened name cannot take a node that belongs to another by its full name. Each node of the
  // second view is paired once at most; those left over on either side are reported.
  void Folders(const Disc::Node& linux, const Disc::Node& windows, const std::string& path) {
    std::vector<bool> used(windows.children.size());
    std::vector<const Disc::Node*> unmatched;
    for (const Disc::Node& file : linux.children) {
      const auto same =
          Index(windows, used, [&](const Disc::Node& other) { return other.name == file.name; });
      if (same) {
        Match(file, windows.children[*same], Join(path, file.name));
      } else {
        unmatched.push_back(&file);
      }
    }
    // Names too long for Joliet are shortened there: the file is the one
    // at the same place, the folder the one whose name begins its name.
    for (const Disc::Node* file : unmatched) {
      const auto same = Index(windows, used, [&](const Disc::Node& other) {
        // A file is known by its extent. A folder's extent differs between the trees, since each
        // tree has folder records of its own, so the beginning of the name must do.
        return other.folder == file->folder &&
               (file->folder ? !other.name.empty() && file->name.starts_with(other.name)
                             : other.extent == file->extent);
      });
      if (same) {
        Match(*file, windows.children[*same], Join(path, file->name));
      } else {
        problems_.push_back(std::string(kWindowsView) + " does not see " + Join(path, file->name));
      }
    }
    for (std::size_t i = 0; i < used.size(); ++i) {
      if (!used[i]) {
        problems_.push_back(std::string(kLinuxView) + " does not see " +
                            Join(path, windows.children[i].name) + ", which " + kWindowsView +
                            " sees");
      }
    }
  }

 private:
  template <typename Test>
  static std::optional<std::size_t> Index(const Disc::Node& folder, std::vector<bool>& used,
                                          Test test) {
    for (std::size_t i = 0; i < folder.children.size(); ++i) {
      if (!used[i] && test(folder.children[i])) {
        used[i] = true;
        return i;
      }
    }
    return std::nullopt;
  }

  void Match(const Disc::Node& linux, const Disc::Node& windows, const std::string& path) {
    if (linux.folder != windows.folder) {
      problems_.push_back(path + ": a " + (linux.folder ? "folder" : "file") + " for " +
                          kLinuxView + ", a " + (windows.folder ? "folder" : "file") + " for " +
                          kWindowsView);
      return;
    }
    if (linux.folder) {
      Folders(linux, windows, path);
      return;
    }
    if (linux.extent == windows.extent) return;
    if (linux.extent.size != windows.extent.size) {
      problems_.push_back(path + ": " + kWindowsView + " reads " +
                          std::to_string(windows.extent.size) + " bytes, " + kLinuxView + " " +
                          std::to_string(linux.extent.size));
      return;
    }
    if (const auto at = FirstDifference(linux.extent, windows.extent)) {
      problems_.push_back(path + ": " + kWindowsView + " reads other bytes than " + kLinuxView +
                          " (the first difference at byte " + std::to_string(*at) + ")");
    }
  }

  // Where the bytes of two extents of one size part ways; nothing when they
  // are the same, or when either is not wholly in the image (which is
  // reported on its own) or the bytes to compare are more than the image's
  // twice over.
  std::optional<std::uint64_t> FirstDifference(const Extent& a, const Extent& b) {
    if (a.offset + a.size > imageSize_ || b.offset + b.size > imageSize_) return std::nullopt;
    if (a.size > budget_) {
      // The budget is set to 0 afterwards, so the message appears once.
      if (budget_ != 0) {
        problems_.push_back("too many files lie apart in the two views to compare them all");
      }
      budget_ = 0;
      return std::nullopt;
    }
    budget_ -= a.size;
    std::vector<char> left(
        static_cast<std::size_t>(std::min<std::uint64_t>(a.size, kCompareChunk)));
    std::vector<char> right(left.size());
    for (std::uint64_t done = 0; done < a.size;) {
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(a.size - done, left.size()));
      if (in_.ReadAt(left.data(), count, a.offset + done) != static_cast<std::int64_t>(count) ||
          in_.ReadAt(right.data(), count, b.offset + done) != static_cast<std::int64_t>(count)) {
        return std::nullopt;
      }
      const auto diff =
          std::mismatch(left.begin(), left.begin() + static_cast<long>(count), right.begin());
      if (diff.first != left.begin() + static_cast<long>(count)) {
        return done + static_cast<std::uint64_t>(diff.first - left.begin());
      }
      done += count;
    }
    return std::nullopt;
  }

  Reader& in_;
  std::uint64_t imageSize_;
  std::uint64_t budget_;
  std::vector<std::string>& problems_;
};

// Checks that every file of `tree` lies within the volume and the image,
// each extent once; `view` names the tree in a message unless empty.
void CheckFiles(const Disc::Node& tree, const std::string& path, const std::string& view,
                std::uint64_t imageSize, std::uint64_t volumeSize,
                std::set<std::pair<std::uint64_t, std::uint64_t>>& checked,
                std::vector<std::string>& problems) {
  for (const Disc::Node& node : tree.children) {
    const std::string at = Join(path, node.name);
    if (node.folder) {
      CheckFiles(node, at, view, imageSize, volumeSize, checked, problems);
      continue;
    }
    const Extent& e = node.extent;
    // An empty file needs no block, wherever its extent points. The set is shared between the
    // calls for the two trees, so data that both use is reported once.
    if (e.size == 0 || !checked.insert({e.offset, e.size}).second) continue;
    const std::uint64_t end = e.offset + e.size;
    const std::string what = view.empty() ? at : view + "'s " + at;
    if (end > volumeSize) {
      problems.push_back("the volume ends at block " + std::to_string(volumeSize / kBlockSize) +
                         ", but " + what + " needs blocks up to " +
                         std::to_string(BlocksUpTo(end)));
    } else if (end > imageSize) {
      problems.push_back("the image ends at block " + std::to_string(imageSize / kBlockSize) +
                         ", but " + what + " needs blocks up to " +
                         std::to_string(BlocksUpTo(end)));
    }
  }
}

// The node at `path` ("a/b") in `tree`, by the names it holds.
const Disc::Node* Lookup(const Disc::Node& tree, const std::string& path) {
  const Disc::Node* node = &tree;
  std::size_t start = 0;
  // One turn for each part between slashes. Empty parts are passed over, so /a//b equals a/b, and
  // an empty path gives the tree itself.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    const auto child = std::find_if(node->children.begin(), node->children.end(),
                                    [&](const Disc::Node& n) { return n.name == name; });
    if (child == node->children.end()) return nullptr;
    node = &*child;
  }
  return node;
}

// `text` with the control characters that a name on a disc may hold (a
// line break, an escape sequence for the terminal) written as "\xNN".
std::string Printable(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F are control characters too, written in UTF-8 as c2 and a byte from 80 to
    // 9f. A line break comes out as \x0a and U+009B as \xc2\x9b.
    const bool c1 = byte == 0xc2 && i + 1 < text.size() &&
                    (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80;
    if (byte >= 0x20 && byte != 0x7f && !c1) {
      out += text[i];
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    const auto escape = [&](unsigned char b) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    };
    escape(byte);
    if (c1) escape(static_cast<unsigned char>(text[++i]));
  }
  return out;
}

// The ISO 9660 identifier of a volume descriptor.
bool IsDescriptor(const Byte* block) { return std::equal(block + 1, block + 6, "CD001"); }

}  // namespace

bool HoldsImage(const std::string& path) {
  const auto status = platform::Status(path);
  if (!status || status->kind != platform::FileKind::kFile) return false;
  Reader in(path);
  Byte block[6];
  return in.IsOpen() &&
         in.ReadAt(reinterpret_cast<char*>(block), sizeof block, kFirstDescriptor * kBlockSize) ==
             sizeof block &&
         IsDescriptor(block);
}

// The whole operand is tried first, so an image with a colon in its own name is found. Otherwise
// the last colon divides: in disc.iso:DIR/PKG the image is disc.iso and the member DIR/PKG.
// Nothing is returned when either side of the colon is empty or the left side is no image.
std::optional<ImagePath> FindImagePath(const std::string& operand) {
  if (HoldsImage(operand)) return ImagePath{operand, "NALTEP"};
  const std::size_t colon = operand.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == operand.size()) return std::nullopt;
  std::string image = operand.substr(0, colon);
  if (!HoldsImage(image)) return std::nullopt;
  return ImagePath{std::move(image), operand.substr(colon + 1)};
}

Disc::Disc(const std::string& image) {
  Read(image);
  // Done once at the end, for the problems quote names from the disc; the trees keep the real
  // names, by which Find searches.
  for (std::string& problem : problems_) problem = Printable(problem);
}

void Disc::Read(const std::string& image) {
  const auto status = platform::Status(image);
  if (!status) {
    fatal_ = "cannot open: " + platform::LastErrorText();
    return;
  }
  if (status->kind != platform::FileKind::kFile) {
    fatal_ = status->kind == platform::FileKind::kMissing ? "no such file" : "not a regular file";
    return;
  }
  Reader in(image);
  const auto size = in.IsOpen() ? in.Size() : std::nullopt;
  if (!size) {
    fatal_ = "cannot open: " + platform::LastErrorText();
    return;
  }
  imageSize_ = *size;

  std::optional<std::vector<Byte>> primary;
  std::optional<std::vector<Byte>> joliet;
  for (int i = 0; i < kMaxDescriptors; ++i) {
    auto block = ReadBytes(in, (kFirstDescriptor + i) * kBlockSize, kBlockSize);
    // Type 255 is the terminator. A block that cannot be read or lacks the identifier ends the
    // list as well.
    if (!block || !IsDescriptor(block->data()) || (*block)[0] == 255) break;
    const Byte type = (*block)[0];
    // The escape sequences at byte 88 that mark Joliet are %/@, %/C and %/E, its three UCS-2
    // levels. A descriptor of type 2 without them is passed over.
    const Byte* escape = block->data() + 88;
    if (type == 1 && !primary) {
      primary = std::move(block);
    } else if (type == 2 && !joliet && escape[0] == '%' && escape[1] == '/' &&
               (escape[2] == '@' || escape[2] == 'C' || escape[2] == 'E')) {
      joliet = std::move(block);
    }
  }
  if (!primary) {
    fatal_ = "no ISO 9660 volume descriptor at block 16";
    return;
  }
  // Extents are computed with kBlockSize, so a disc with another block size would have its folders
  // and files looked for in the wrong places.
  if (Le16(primary->data() + 128) != kBlockSize) {
    fatal_ = "blocks of " + std::to_string(Le16(primary->data() + 128)) +
             " bytes, where every disc has 2048";
    return;
  }
  const std::uint64_t volumeBlocks = Le32(primary->data() + 80);
  const std::uint64_t volumeSize = volumeBlocks * kBlockSize;
  if (imageSize_ < volumeSize) {
    problems_.push_back("the image ends at block " + std::to_string(imageSize_ / kBlockSize) +
                        ", but its volume has " + std::to_string(volumeBlocks) +
                        " blocks: it is cut short");
  }
  for (const auto* descriptor : {&*primary, joliet ? &*joliet : nullptr}) {
    if (descriptor && (*descriptor)[156] < kMinRecordLength) {
      fatal_ = "the root folder's record is damaged";
      return;
    }
  }

  TreeReader isoReader(in, imageSize_, volumeSize, false, problems_);
  // Without Rock Ridge both trees get the same names, so rockRidge_ is what Linux sees in either
  // case.
  isoReader.Read(primary->data() + 156, rockRidge_, &iso_);
  if (!isoReader.HasRockRidge()) {
    problems_.push_back(
        "the disc has no Rock Ridge names: Linux sees its ISO 9660 names, shortened, and no "
        "program on it can be started");
  }
  if (joliet) {
    TreeReader(in, imageSize_, volumeSize, true, problems_)
        .Read(joliet->data() + 156, joliet_, nullptr);
  } else {
    problems_.push_back("the disc has no Joliet names: Windows sees its ISO 9660 names, shortened");
  }

  std::set<std::pair<std::uint64_t, std::uint64_t>> checked;
  CheckFiles(rockRidge_, "", "", imageSize_, volumeSize, checked, problems_);
  CheckFiles(joliet_, "", kWindowsView, imageSize_, volumeSize, checked, problems_);
  if (joliet) Comparison(in, imageSize_, problems_).Folders(rockRidge_, joliet_, "");
}

std::optional<Extent> Disc::Find(const std::string& name) const {
  if (!fatal_.empty()) return std::nullopt;
  // The names are tried in the order Rock Ridge, Joliet, plain ISO 9660. An empty name finds the
  // tree itself, which is no file, and a folder of the wanted name does not end the search: the
  // next tree is tried.
  for (const Node* tree : {&rockRidge_, &joliet_, &iso_}) {
    const Node* node = Lookup(*tree, name);
    if (node && node != tree && !node->folder) return node->extent;
  }
  return std::nullopt;
}

}  // namespace naltep::disc
