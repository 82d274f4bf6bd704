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

// A directory record's fields, by their offsets in the record.
namespace field {
constexpr std::size_t kLength = 0;
constexpr std::size_t kExtendedAttributeLength = 1;
constexpr std::size_t kExtentLocation = 2;
constexpr std::size_t kDataLength = 10;
constexpr std::size_t kFlags = 25;
constexpr std::size_t kUnitSize = 26;
constexpr std::size_t kGapSize = 27;
constexpr std::size_t kIdentifierLength = 32;
constexpr std::size_t kIdentifier = 33;
}  // namespace field

// A directory record's file flags.
namespace flag {
constexpr Byte kDirectory = 0x02;
constexpr Byte kAssociated = 0x04;
constexpr Byte kMultiExtent = 0x80;
}  // namespace flag

// One directory record, its fields read once.
struct DirectoryRecord {
  std::size_t length = 0;
  Extent extent;
  bool folder = false;
  bool associated = false;   // an associated file, which readers pass over
  bool multiExtent = false;  // the file goes on in the next record
  bool interleaved = false;  // stored in interleaved units
  const Byte* identifier = nullptr;
  std::size_t identifierLength = 0;
  const Byte* systemUse = nullptr;
  std::size_t systemUseLength = 0;

  // The records for "." and "..", which start every folder.
  bool IsSpecial(Byte which) const { return identifierLength == 1 && identifier[0] == which; }
};

// The record at the start of `record`, of which `available` bytes lie in
// its block; nothing when it is damaged (shorter than the smallest record,
// past its block, or its name past its end).
std::optional<DirectoryRecord> ParseRecord(const Byte* record, std::size_t available) {
  DirectoryRecord r;
  r.length = record[field::kLength];
  if (r.length < kMinRecordLength || r.length > available) return std::nullopt;
  r.identifierLength = record[field::kIdentifierLength];
  if (field::kIdentifier + r.identifierLength > r.length) return std::nullopt;
  r.extent = {(std::uint64_t{Le32(record + field::kExtentLocation)} +
               record[field::kExtendedAttributeLength]) *
                  kBlockSize,
              Le32(record + field::kDataLength)};
  const Byte flags = record[field::kFlags];
  r.folder = (flags & flag::kDirectory) != 0;
  r.associated = (flags & flag::kAssociated) != 0;
  r.multiExtent = (flags & flag::kMultiExtent) != 0;
  r.interleaved = record[field::kUnitSize] != 0 || record[field::kGapSize] != 0;
  r.identifier = record + field::kIdentifier;
  // A pad byte follows a name of even length.
  const std::size_t useStart = std::min(
      field::kIdentifier + r.identifierLength + (r.identifierLength % 2 == 0 ? 1 : 0), r.length);
  r.systemUse = record + useStart;
  r.systemUseLength = r.length - useStart;
  return r;
}

// The extent of the root folder in a volume descriptor's root record.
Extent RootExtent(const Byte* record) {
  return {(std::uint64_t{Le32(record + field::kExtentLocation)} +
           record[field::kExtendedAttributeLength]) *
              kBlockSize,
          Le32(record + field::kDataLength)};
}

// What the system use area of a record says for Rock Ridge.
struct SystemUse {
  std::optional<std::string> name;    // NM
  std::optional<std::uint32_t> mode;  // PX
  bool relocated = false;             // CL, PL or RE: a folder moved elsewhere
  bool damaged = false;
};

// The system use entries of one record: its own area, then each
// continuation area that a "CE" entry points to, within bounds.
class SystemUseEntries {
 public:
  SystemUseEntries(Reader& in, std::uint64_t limit, const Byte* use, std::size_t length)
      : in_(in), limit_(limit), p_(use), left_(length) {}

  // Reads every entry into `su`.
  void ReadInto(SystemUse& su) {
    while (NextArea(su)) {
      const std::size_t entryLength = p_[2];
      if (entryLength < 4 || entryLength > left_) {
        su.damaged = true;
        return;
      }
      Take(std::string(reinterpret_cast<const char*>(p_), 2), entryLength, su);
      p_ += entryLength;
      left_ -= entryLength;
    }
  }

 private:
  // Whether an entry is there to read, moving on to the continuation area
  // where this one ends ("ST" or too short for an entry).
  bool NextArea(SystemUse& su) {
    if (left_ >= 4 && !(p_[0] == 'S' && p_[1] == 'T')) return true;
    if (next_.size == 0) return false;
    if (++continuations_ > kMaxContinuations || next_.size > kBlockSize ||
        next_.offset + next_.size > limit_) {
      su.damaged = true;
      return false;
    }
    auto bytes = ReadBytes(in_, next_.offset, next_.size);
    if (!bytes) {
      su.damaged = true;
      return false;
    }
    area_ = std::move(*bytes);
    p_ = area_.data();
    left_ = area_.size();
    next_ = {};
    return NextArea(su);
  }

  void Take(const std::string& signature, std::size_t length, SystemUse& su) {
    if (signature == "CE" && length >= 28) {
      next_ = Extent{std::uint64_t{Le32(p_ + 4)} * kBlockSize + Le32(p_ + 12), Le32(p_ + 20)};
    } else if (signature == "NM" && length >= 5) {
      if ((p_[4] & 0x06) == 0) {  // not "." or ".."
        if (!su.name) su.name.emplace();
        su.name->append(reinterpret_cast<const char*>(p_ + 5), length - 5);
      }
    } else if (signature == "PX" && length >= 36) {
      su.mode = Le32(p_ + 4);
    } else if (signature == "CL" || signature == "PL" || signature == "RE") {
      su.relocated = true;
    }
  }

  Reader& in_;
  std::uint64_t limit_;
  const Byte* p_;
  std::size_t left_;
  std::vector<Byte> area_;
  Extent next_{};  // a continuation area still to read, when its size is not 0
  int continuations_ = 0;
};

constexpr std::uint32_t kFileTypeMask = 0170000;
constexpr std::uint32_t kRegularFile = 0100000;
constexpr std::uint32_t kDirectory = 040000;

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

  // Reads the tree whose root record is `root` into `tree`: for the ISO
  // 9660 tree each node with its Rock Ridge name and its ISO 9660 name
  // (the same record), for the Joliet tree with its Joliet name.
  void Read(const Byte* root, Disc::Node& tree) {
    tree.folder = true;
    tree.extent = RootExtent(root);
    Folder(tree, "", 0);
  }

  bool HasRockRidge() const { return susp_; }

 private:
  void Problem(const std::string& text) { problems_.push_back(text); }

  static std::string Shown(const std::string& path) { return path.empty() ? "/" : path; }

  // Whether the folder's extent lies within the volume and the image.
  bool Reachable(const Extent& extent, const std::string& path) {
    const std::uint64_t end = extent.offset + extent.size;
    const std::string what = std::string(view_) + "'s folder " + Shown(path);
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

  // The bytes of the folder at `path`, when it may and can be read: not
  // too deep, not read before, within the disc and the budget of folders.
  std::optional<std::vector<Byte>> Enter(const Disc::Node& folder, const std::string& path,
                                         int depth) {
    const std::string shown = Shown(path);
    if (stopped_) return std::nullopt;
    if (depth > kMaxDepth) {
      Problem(std::string(view_) + ": " + shown + ": folders more than " +
              std::to_string(kMaxDepth) + " deep; not read");
      return std::nullopt;
    }
    if (!visited_.insert(folder.extent.offset).second) {
      Problem(std::string(view_) + ": " + shown +
              " leads back to a folder that was read already (a loop); not followed");
      return std::nullopt;
    }
    if (!Reachable(folder.extent, path)) return std::nullopt;
    if (folder.extent.size > budget_) {
      Problem(std::string(view_) + ": more than " + std::to_string(kMaxFolderBytes >> 20) +
              " MiB of folders; the rest not read");
      stopped_ = true;
      return std::nullopt;
    }
    budget_ -= folder.extent.size;
    auto bytes = ReadBytes(in_, folder.extent.offset, folder.extent.size);
    if (!bytes) {
      Problem(std::string(view_) + ": " + shown + ": cannot read: " + platform::LastErrorText());
    }
    return bytes;
  }

  // Reads the folder's records into its children, and each child folder
  // in turn.
  void Folder(Disc::Node& folder, const std::string& path, int depth) {
    const auto bytes = Enter(folder, path, depth);
    if (!bytes) return;
    const std::string shown = Shown(path);
    std::set<std::string> names;
    std::set<std::string> isoNames;
    std::uint64_t position = 0;
    int index = 0;
    while (position < bytes->size()) {
      const std::uint64_t blockEnd =
          std::min<std::uint64_t>(bytes->size(), (position / kBlockSize + 1) * kBlockSize);
      if ((*bytes)[position] == 0) {  // the rest of the block is unused
        position = blockEnd;
        continue;
      }
      const auto record = ParseRecord(bytes->data() + position, blockEnd - position);
      if (!record) {
        Problem(std::string(view_) + ": " + shown + ": a damaged record at byte " +
                std::to_string(position) + " of the folder; the rest of it not read");
        return;
      }
      position += record->length;
      if (++index <= 2) {
        if (!StartsFolder(*record, index, depth, shown)) return;
        continue;
      }
      auto child = Child(*record, path);
      if (!child) continue;
      if (!Admit(*child, names, isoNames, shown)) {
        if (stopped_) return;
        continue;
      }
      folder.children.push_back(std::move(*child));
      Disc::Node& added = folder.children.back();
      if (added.folder) Folder(added, Join(path, added.name), depth + 1);
    }
  }

  // Whether the folder's first two records are those of "." and ".."; the
  // root's first says whether Rock Ridge entries follow.
  bool StartsFolder(const DirectoryRecord& record, int index, int depth, const std::string& shown) {
    if (!record.IsSpecial(static_cast<Byte>(index - 1))) {
      Problem(std::string(view_) + ": " + shown +
              ": the folder does not start with its records for . and ..; not read");
      return false;
    }
    if (index == 1 && depth == 0 && !joliet_) {
      FindSuspIndicator(record.systemUse, record.systemUseLength);
    }
    return true;
  }

  // The node a record stands for, named as its view reads it; nothing,
  // after saying why, when naltep cannot read it as a file or folder.
  std::optional<Disc::Node> Child(const DirectoryRecord& record, const std::string& path) {
    if (record.associated) return std::nullopt;
    const std::string isoName =
        WithoutVersion(joliet_ ? FromUcs2(record.identifier, record.identifierLength)
                               : std::string(reinterpret_cast<const char*>(record.identifier),
                                             record.identifierLength),
                       record.folder);
    Disc::Node child{isoName, record.folder, record.extent, {}, joliet_ ? "" : isoName};
    if (susp_ && !RockRidgeName(record, path, child)) return std::nullopt;
    const std::string viewName = susp_ ? kLinuxView : view_;
    const std::string at = Join(path, child.name);
    if (child.name.empty() || child.name == "." || child.name == ".." ||
        child.name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
      Problem(viewName + ": " + Shown(path) + ": a file with the unusable name '" + child.name +
              "'");
      return std::nullopt;
    }
    if (record.multiExtent) {
      Problem(viewName + ": " + at + " is stored in several extents, which naltep does not read");
      return std::nullopt;
    }
    if (record.interleaved) {
      Problem(viewName + ": " + at + " is stored interleaved, which naltep does not read");
      return std::nullopt;
    }
    return child;
  }

  // Gives `child` its Rock Ridge name; false, after saying why, for what
  // Linux would not see as this file or folder.
  bool RockRidgeName(const DirectoryRecord& record, const std::string& path, Disc::Node& child) {
    SystemUse su;
    const std::size_t skip = std::min(skip_, record.systemUseLength);
    SystemUseEntries(in_, std::min(volumeSize_, imageSize_), record.systemUse + skip,
                     record.systemUseLength - skip)
        .ReadInto(su);
    const std::string at = std::string(kLinuxView) + ": " + Join(path, child.isoName);
    if (su.damaged) Problem(at + ": damaged Rock Ridge entries");
    if (su.relocated) {
      Problem(at + ": a relocated folder (more than 8 levels deep), which naltep does not read");
      return false;
    }
    if (su.mode) {
      const std::uint32_t type = *su.mode & kFileTypeMask;
      if (type != kRegularFile && type != kDirectory) {
        Problem(at + " is neither a file nor a folder");
        return false;
      }
      if ((type == kDirectory) != record.folder) {
        Problem(at + " is a " + (record.folder ? "file" : "folder") + " there but a " +
                (record.folder ? "folder" : "file") + " in the ISO 9660 tree");
        return false;
      }
    }
    if (su.name) child.name = *su.name;
    return true;
  }

  // Whether the folder takes `child`: no other of its names in the view,
  // nor of its ISO 9660 name, and no more files than the reader holds.
  bool Admit(const Disc::Node& child, std::set<std::string>& names, std::set<std::string>& isoNames,
             const std::string& shown) {
    const std::string viewName = susp_ ? kLinuxView : view_;
    if (!names.insert(child.name).second) {
      Problem(viewName + ": " + shown + " holds two files named " + child.name);
      return false;
    }
    if (!joliet_ && !isoNames.insert(child.isoName).second) {
      Problem(std::string(kIsoView) + ": " + shown + " holds two files named " + child.isoName);
      return false;
    }
    if (++files_ > kMaxFiles) {
      Problem(std::string(view_) + ": more than " + std::to_string(kMaxFiles) +
              " files; the rest not read");
      stopped_ = true;
      return false;
    }
    return true;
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

// The longest name Joliet holds, in UTF-16 units.
constexpr std::size_t kJolietNameLength = 64;

// The UTF-16 units of the UTF-8 text `name`.
std::size_t Utf16Length(const std::string& name) {
  std::size_t units = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xc0) != 0x80) units += byte >= 0xf0 ? 2 : 1;
  }
  return units;
}

// Whether Windows' Joliet name `joliet` names the file or folder that
// Linux names `linux`: the same name, or, for a name too long for Joliet,
// the name cut to Joliet's length, a file's extension cut apart from the
// rest of its name.
bool SameForJoliet(const std::string& linux, const std::string& joliet, bool folder) {
  if (linux == joliet) return true;
  if (Utf16Length(linux) <= kJolietNameLength || Utf16Length(joliet) < kJolietNameLength) {
    return false;
  }
  if (linux.starts_with(joliet)) return true;
  const std::size_t dot = joliet.rfind('.');
  const std::size_t linuxDot = linux.rfind('.');
  if (folder || dot == std::string::npos || linuxDot == std::string::npos) return false;
  return linux.substr(0, linuxDot).starts_with(joliet.substr(0, dot)) &&
         linux.substr(linuxDot).starts_with(joliet.substr(dot));
}

// Where two views disagree: the same names for the same files, with the
// same bytes. Linux's names and Windows' pair by name only.
class Comparison {
 public:
  Comparison(Reader& in, std::uint64_t imageSize, std::vector<std::string>& problems)
      : in_(in), imageSize_(imageSize), budget_(2 * imageSize), problems_(problems) {}

  void Folders(const Disc::Node& linux, const Disc::Node& windows, const std::string& path) {
    std::vector<bool> used(windows.children.size());
    std::vector<const Disc::Node*> unmatched;
    for (const Disc::Node& file : linux.children) {
      const auto same = Index(windows, used, [&](const Disc::Node& other) {
        return SameForJoliet(file.name, other.name, file.folder);
      });
      if (same) {
        Match(file, windows.children[*same], Join(path, file.name));
      } else {
        unmatched.push_back(&file);
      }
    }
    for (const Disc::Node* file : unmatched) Unmatched(*file, windows, used, path);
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

  // Reports a file of Linux's that Windows names otherwise: with what
  // Windows reads in its place (the file of the same bytes) where there is
  // one, which then counts as reported too.
  void Unmatched(const Disc::Node& file, const Disc::Node& windows, std::vector<bool>& used,
                 const std::string& path) {
    const auto other = Index(windows, used, [&](const Disc::Node& candidate) {
      return candidate.folder == file.folder && candidate.extent == file.extent;
    });
    if (other) {
      problems_.push_back(std::string(kWindowsView) + " reads " +
                          Join(path, windows.children[*other].name) + " where " + kLinuxView +
                          " reads " + Join(path, file.name));
    } else {
      problems_.push_back(std::string(kWindowsView) + " does not see " + Join(path, file.name));
    }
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

// The node at `path` ("a/b") in `tree`, by the names it holds (its ISO
// 9660 names when `byIsoName`).
const Disc::Node* Lookup(const Disc::Node& tree, const std::string& path, bool byIsoName) {
  const Disc::Node* node = &tree;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    const auto child =
        std::find_if(node->children.begin(), node->children.end(),
                     [&](const Disc::Node& n) { return (byIsoName ? n.isoName : n.name) == name; });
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

namespace {

// The volume descriptors a reader starts from: the primary one, and the
// first Joliet one when there is one.
struct Descriptors {
  std::optional<std::vector<Byte>> primary;
  std::optional<std::vector<Byte>> joliet;
};

// Offsets in a volume descriptor.
constexpr std::size_t kVolumeBlocks = 80;
constexpr std::size_t kEscapeSequences = 88;
constexpr std::size_t kLogicalBlockSize = 128;
constexpr std::size_t kRootRecord = 156;
constexpr Byte kPrimaryType = 1;
constexpr Byte kSupplementaryType = 2;
constexpr Byte kTerminatorType = 255;

bool IsJolietEscape(const Byte* escape) {
  return escape[0] == '%' && escape[1] == '/' &&
         (escape[2] == '@' || escape[2] == 'C' || escape[2] == 'E');
}

Descriptors ReadDescriptors(Reader& in) {
  Descriptors found;
  for (int i = 0; i < kMaxDescriptors; ++i) {
    auto block = ReadBytes(in, (kFirstDescriptor + i) * kBlockSize, kBlockSize);
    if (!block || !IsDescriptor(block->data()) || (*block)[0] == kTerminatorType) break;
    const Byte type = (*block)[0];
    if (type == kPrimaryType && !found.primary) {
      found.primary = std::move(block);
    } else if (type == kSupplementaryType && !found.joliet &&
               IsJolietEscape(block->data() + kEscapeSequences)) {
      found.joliet = std::move(block);
    }
  }
  return found;
}

// The ISO 9660 names of the files whose name every reader must read alike,
// as libisofs writes them.
struct KnownName {
  const char* name;
  const char* isoName;
};
constexpr KnownName kKnownNames[] = {
    {"NALTEP", "NALTEP"}, {"setup.exe", "SETUP.EXE"}, {"autorun.inf", "AUTORUN.INF"}};

// Checks the ISO 9660 names of the known files in the root, which are
// the same records as their Rock Ridge names.
void CheckKnownIsoNames(const Disc::Node& root, std::vector<std::string>& problems) {
  for (const Disc::Node& file : root.children) {
    for (const KnownName& known : kKnownNames) {
      if (file.name == known.name && file.isoName != known.isoName) {
        problems.push_back(std::string(kIsoView) + " reads " + file.isoName + " where " +
                           kLinuxView + " reads " + file.name);
      } else if (file.isoName == known.isoName && file.name != known.name) {
        problems.push_back(std::string(kLinuxView) + " reads " + file.name + " where " + kIsoView +
                           " reads " + file.isoName);
      }
    }
  }
}

}  // namespace

void Disc::Read(const std::string& image) {
  Reader in;
  if (!Open(image, in)) return;
  const Descriptors descriptors = ReadDescriptors(in);
  if (!descriptors.primary) {
    fatal_ = "no ISO 9660 volume descriptor at block 16";
    return;
  }
  const std::vector<Byte>& primary = *descriptors.primary;
  const std::uint16_t blockSize = Le16(primary.data() + kLogicalBlockSize);
  if (blockSize != kBlockSize) {
    fatal_ = "blocks of " + std::to_string(blockSize) + " bytes, where every disc has 2048";
    return;
  }
  const std::uint64_t volumeBlocks = Le32(primary.data() + kVolumeBlocks);
  const std::uint64_t volumeSize = volumeBlocks * kBlockSize;
  if (imageSize_ < volumeSize) {
    problems_.push_back("the image ends at block " + std::to_string(imageSize_ / kBlockSize) +
                        ", but its volume has " + std::to_string(volumeBlocks) +
                        " blocks: it is cut short");
  }
  for (const auto* descriptor : {&primary, descriptors.joliet ? &*descriptors.joliet : nullptr}) {
    if (descriptor && (*descriptor)[kRootRecord] < kMinRecordLength) {
      fatal_ = "the root folder's record is damaged";
      return;
    }
  }
  ReadTrees(in, descriptors.primary->data() + kRootRecord,
            descriptors.joliet ? descriptors.joliet->data() + kRootRecord : nullptr, volumeSize);
}

bool Disc::Open(const std::string& image, Reader& in) {
  const auto status = platform::Status(image);
  if (!status) {
    fatal_ = "cannot open: " + platform::LastErrorText();
    return false;
  }
  if (status->kind != platform::FileKind::kFile) {
    fatal_ = status->kind == platform::FileKind::kMissing ? "no such file" : "not a regular file";
    return false;
  }
  in = Reader(image);
  const auto size = in.IsOpen() ? in.Size() : std::nullopt;
  if (!size) {
    fatal_ = "cannot open: " + platform::LastErrorText();
    return false;
  }
  imageSize_ = *size;
  return true;
}

void Disc::ReadTrees(Reader& in, const Byte* isoRoot, const Byte* jolietRoot,
                     std::uint64_t volumeSize) {
  TreeReader isoReader(in, imageSize_, volumeSize, false, problems_);
  isoReader.Read(isoRoot, rockRidge_);
  if (!isoReader.HasRockRidge()) {
    problems_.push_back(
        "the disc has no Rock Ridge names: Linux sees its ISO 9660 names, shortened, and no "
        "program on it can be started");
  }
  if (jolietRoot) {
    TreeReader(in, imageSize_, volumeSize, true, problems_).Read(jolietRoot, joliet_);
  } else {
    problems_.push_back("the disc has no Joliet names: Windows sees its ISO 9660 names, shortened");
  }

  std::set<std::pair<std::uint64_t, std::uint64_t>> checked;
  CheckFiles(rockRidge_, "", "", imageSize_, volumeSize, checked, problems_);
  CheckFiles(joliet_, "", kWindowsView, imageSize_, volumeSize, checked, problems_);
  if (isoReader.HasRockRidge()) CheckKnownIsoNames(rockRidge_, problems_);
  if (jolietRoot) Comparison(in, imageSize_, problems_).Folders(rockRidge_, joliet_, "");
}

std::optional<Extent> Disc::Find(const std::string& name) const {
  if (!fatal_.empty()) return std::nullopt;
  for (const auto& [tree, byIsoName] :
       {std::pair{&rockRidge_, false}, std::pair{&joliet_, false}, std::pair{&rockRidge_, true}}) {
    const Node* node = Lookup(*tree, name, byIsoName);
    if (node && node != tree && !node->folder) return node->extent;
  }
  return std::nullopt;
}

}  // namespace naltep::disc
