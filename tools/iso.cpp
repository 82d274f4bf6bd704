// Disc images with libisofs: the medium is laid out in a temporary folder by
// the package library's Pack, then libisofs writes that folder as the image.
#include "tools/iso.h"

#include <dirent.h>
// The image comes out through libisofs' own copy of libburn's burn_source.
#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "tools/package.h"
#include "tools/platform.h"

namespace naltep::iso {
namespace {

// Every file's time stamp in an image: 1 January 2000, 00:00:00 UTC.
constexpr time_t kTimestamp = 946684800;
constexpr char kVolumeTimes[] = "2000010100000000";
// The volume's own time, which is also its UUID (YYYYMMDDhhmmsscc, as
// blkid shows it in /dev/disk/by-uuid), lies in the twenty years from then,
// at a place that the disc's content chooses.
constexpr std::uint64_t kVolumeTimeSpan = 20ull * 365 * 24 * 60 * 60;
// Zeros after the last file, counted in the volume, as burning tools pad a
// disc: a drive that cannot read a track's last blocks then loses only
// these.
constexpr std::uint32_t kPaddingBlocks = 150;

constexpr std::size_t kMaxLabelLength = 32;
constexpr int kBlockSize = 2048;

// Windows' autorun on the disc: it starts the setup program and shows its
// icon.
std::string Autorun(const std::string& setupName) {
  return "[autorun]\r\nopen=" + setupName + "\r\nicon=" + setupName + "\r\n";
}

bool IsWindowsProgram(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.ends_with(".exe");
}

// The names in a folder, sorted; none when it cannot be read.
std::vector<std::string> SortedNames(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the Linux setup program carries beside it, laid out by
// scripts/bundle-setup: where its folder holds a "qt.conf", that file, the
// folder "lib" (the libraries, plugins and fonts it loads) and the program
// "setup.bin" that the launcher "setup" starts go onto the disc beside it.
// Host paths; none for any other program.
std::vector<std::string> SetupCompanions(const std::string& setup) {
  // libisofs takes host paths from the root only.
  const std::unique_ptr<char, decltype(&std::free)> folder(
      ::realpath(platform::ParentPath(setup).c_str(), nullptr), &std::free);
  if (IsWindowsProgram(platform::FileName(setup)) || !folder) return {};
  const std::string conf = platform::JoinPath(folder.get(), "qt.conf");
  if (::access(conf.c_str(), F_OK) != 0) return {};
  std::vector<std::string> companions{conf, platform::JoinPath(folder.get(), "lib")};
  const std::string program = platform::JoinPath(folder.get(), "setup.bin");
  if (::access(program.c_str(), F_OK) == 0) companions.push_back(program);
  return companions;
}

// libisofs for the time of one call; it prints nothing and keeps only its
// failures, for LastFailure().
class Library {
 public:
  Library() : result_(iso_init()) {
    if (result_ >= 0)
      iso_set_msgs_severities(const_cast<char*>("FAILURE"), const_cast<char*>("NEVER"),
                              const_cast<char*>(""));
  }
  ~Library() {
    if (result_ >= 0) iso_finish();
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  int Result() const { return result_; }

  // The code of the oldest failure it kept, 0 for none; the rest is
  // forgotten.
  static int LastFailure() {
    int code = 0;
    int imageId = 0;
    char text[4096];
    char severity[80];
    int first = 0;
    while (iso_obtain_msgs(const_cast<char*>("FAILURE"), &code, &imageId, text, severity) > 0) {
      if (first == 0) first = code;
    }
    return first;
  }

 private:
  int result_;
};

// What a libisofs failure means, in words of our own.
std::string LibraryError(int code) {
  switch (static_cast<unsigned>(code)) {
    case ISO_OUT_OF_MEM:
      return "not enough memory";
    case ISO_CANCELED:
      return "stopped before the image was complete";
    case ISO_FILE_DOESNT_EXIST:
      return "a file for the disc vanished while the image was made";
    case ISO_FILE_ACCESS_DENIED:
      return "a file for the disc may not be read";
    case ISO_FILE_READ_ERROR:
    case ISO_FILE_ERROR:
    case ISO_FILE_NOT_OPENED:
      return "a file for the disc could not be read";
    case ISO_FILE_TOO_BIG:
    case ISO_FILE_OFFSET_TOO_BIG:
      return "a file too large for the disc";
    case ISO_NODE_NAME_NOT_UNIQUE:
      return "two files of one name";
    default:
      return std::string("the image library failed: ") + iso_error_to_msg(code);
  }
}

struct ImageDeleter {
  void operator()(IsoImage* image) const { iso_image_unref(image); }
};
using Image = std::unique_ptr<IsoImage, ImageDeleter>;

struct WriteOptsDeleter {
  void operator()(IsoWriteOpts* opts) const { iso_write_opts_free(opts); }
};
struct BurnSourceDeleter {
  void operator()(burn_source* source) const {
    source->free_data(source);
    std::free(source);
  }
};

// A folder of its own under the system's temporary folder, removed with
// what it holds (files only) when it goes.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/naltep-iso-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    if (path_.empty()) return;
    for (const std::string& name : Names()) ::unlink(platform::JoinPath(path_, name).c_str());
    ::rmdir(path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

  // The names of what it holds, sorted.
  std::vector<std::string> Names() const { return SortedNames(path_); }

 private:
  std::string path_;
};

// Writes `bytes` as the new file `dir`/`name`.
std::optional<std::string> WriteNewFile(const std::string& dir, const std::string& name,
                                        const std::string& bytes) {
  platform::Writer writer(dir, name, false);
  const std::string path = platform::JoinPath(dir, name);
  if (!writer.IsOpen() || !writer.Write(bytes.data(), bytes.size()) || !writer.FinishDurably() ||
      !platform::ReplaceDurably(writer.Path(), path)) {
    return path + ": cannot write: " + platform::LastErrorText();
  }
  return std::nullopt;
}

// The 64-bit FNV-1a hash of bytes, its bits mixed at the end; the same
// bytes give the same value everywhere.
class ContentHash {
 public:
  void Add(const unsigned char* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) value_ = (value_ ^ data[i]) * 0x100000001b3ull;
  }
  std::uint64_t Value() const {
    std::uint64_t z = value_ + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// The volume's time and UUID for a disc whose content hashes to `hash`:
// "YYYYMMDDhhmmsscc" in UTC.
std::string VolumeTimes(std::uint64_t hash) {
  const auto time = static_cast<time_t>(kTimestamp + static_cast<time_t>(hash % kVolumeTimeSpan));
  tm parts{};
  gmtime_r(&time, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%02d", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(hash / kVolumeTimeSpan % 100));
  return text;
}

// The image's bytes, block by block, into `sink` (which returns false to
// stop); the error, if any.
template <typename Sink>
std::optional<std::string> StreamImage(IsoImage* image, IsoWriteOpts* opts, Sink sink) {
  burn_source* rawSource = nullptr;
  const int result = iso_image_create_burn_source(image, opts, &rawSource);
  if (result < 0) return "cannot lay out the disc: " + LibraryError(result);
  const std::unique_ptr<burn_source, BurnSourceDeleter> source(rawSource);
  unsigned char block[kBlockSize];
  int n;
  while ((n = source->read_xt(source.get(), block, kBlockSize)) > 0) {
    if (platform::Interrupted()) {
      source->cancel(source.get());
      return std::string("interrupted");
    }
    if (auto error = sink(block, static_cast<std::size_t>(n))) {
      source->cancel(source.get());
      return error;
    }
  }
  if (n < 0) {
    const int failure = Library::LastFailure();
    return "the image could not be made: " +
           (failure != 0 ? LibraryError(failure) : std::string("the image library failed"));
  }
  return std::nullopt;
}

// Adds the file, or the folder with all it holds, at the host path `from`
// to the image's folder `parent`: everyone may read it, programs stay
// programs, a folder's entries come in the order of their names. libisofs'
// result.
int AddTree(IsoImage* image, IsoDir* parent, const std::string& from) {
  struct stat status {};
  if (::stat(from.c_str(), &status) != 0) return ISO_FILE_DOESNT_EXIST;
  const std::string name = platform::FileName(from);
  if (!S_ISDIR(status.st_mode)) {
    IsoNode* file = nullptr;
    const int result = iso_tree_add_new_node(image, parent, name.c_str(), from.c_str(), &file);
    if (result >= 0) iso_node_set_permissions(file, status.st_mode & 0111 ? 0555 : 0444);
    return result;
  }
  IsoDir* folder = nullptr;
  int result = iso_tree_add_new_dir(parent, name.c_str(), &folder);
  for (const std::string& entry : SortedNames(from)) {
    if (result < 0) break;
    result = AddTree(image, folder, platform::JoinPath(from, entry));
  }
  return result;
}

// Writes the image of the folder `medium`, and of the host files and
// folders `companions` beside what it holds, to `path`; the error, if any.
std::optional<std::string> WriteImage(const TempDir& medium,
                                      const std::vector<std::string>& companions,
                                      const std::string& label, const std::string& path,
                                      std::uint64_t& size) {
  const Library library;
  if (library.Result() < 0) return "libisofs: " + LibraryError(library.Result());

  time_t now = kTimestamp;
  iso_nowtime(&now, 1);
  IsoImage* rawImage = nullptr;
  int result = iso_image_new(label.c_str(), &rawImage);
  const Image image(rawImage);
  if (result < 0) return "libisofs: " + LibraryError(result);
  std::vector<std::string> files;
  for (const std::string& name : medium.Names())
    files.push_back(platform::JoinPath(medium.Path(), name));
  files.insert(files.end(), companions.begin(), companions.end());
  for (const std::string& file : files) {
    result = AddTree(image.get(), iso_image_get_root(image.get()), file);
    if (result < 0) return file + ": cannot lay out the disc: " + LibraryError(result);
  }

  IsoWriteOpts* rawOpts = nullptr;
  result = iso_write_opts_new(&rawOpts, 0);
  const std::unique_ptr<IsoWriteOpts, WriteOptsDeleter> opts(rawOpts);
  if (result < 0) return "libisofs: " + LibraryError(result);
  // Joliet names for Windows, Rock Ridge for POSIX systems (the setup
  // program stays executable); owners, folder permissions and times fixed.
  iso_write_opts_set_joliet(opts.get(), 1);
  iso_write_opts_set_rockridge(opts.get(), 1);
  // Rock Ridge as of RRIP 1.10, which numbers no files: the numbers that
  // libisofs gives out change from run to run.
  iso_write_opts_set_rrip_version_1_10(opts.get(), 1);
  iso_write_opts_set_replace_mode(opts.get(), 1, 0, 1, 1);
  iso_write_opts_set_replace_timestamps(opts.get(), 2);
  iso_write_opts_set_default_timestamp(opts.get(), kTimestamp);
  iso_write_opts_set_always_gmt(opts.get(), 1);
  iso_write_opts_set_tail_blocks(opts.get(), kPaddingBlocks);

  // Made once with fixed volume times to learn what the disc holds, then
  // with the times that this content gives.
  std::string volumeTimes = kVolumeTimes;
  iso_write_opts_set_pvd_times(opts.get(), kTimestamp, kTimestamp, 0, 0, volumeTimes.data());
  ContentHash hash;
  auto error =
      StreamImage(image.get(), opts.get(), [&](const unsigned char* data, std::size_t count) {
        hash.Add(data, count);
        return std::optional<std::string>();
      });
  if (error) return path + ": " + *error;
  volumeTimes = VolumeTimes(hash.Value());
  iso_write_opts_set_pvd_times(opts.get(), kTimestamp, kTimestamp, 0, 0, volumeTimes.data());

  platform::Writer writer(platform::ParentPath(path), platform::FileName(path), false);
  if (!writer.IsOpen()) return path + ": cannot write: " + platform::LastErrorText();
  size = 0;
  error =
      StreamImage(image.get(), opts.get(),
                  [&](const unsigned char* data, std::size_t count) -> std::optional<std::string> {
                    if (!writer.Write(reinterpret_cast<const char*>(data), count)) {
                      return "cannot write: " + platform::LastErrorText();
                    }
                    size += count;
                    return std::nullopt;
                  });
  if (!error && (!writer.FinishDurably() || !platform::ReplaceDurably(writer.Path(), path))) {
    error = "cannot write: " + platform::LastErrorText();
  }
  if (error) {
    platform::RemoveQuietly(writer.Path());
    return path + ": " + *error;
  }
  return std::nullopt;
}

// What is wrong with `label` as a volume label; nothing when ISO 9660 allows
// it.
std::optional<std::string> CheckLabel(const std::string& label) {
  if (label.empty() || label.size() > kMaxLabelLength ||
      label.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos) {
    return "the volume label '" + label + "' is not one ISO 9660 allows: 1 to " +
           std::to_string(kMaxLabelLength) + " of A to Z, 0 to 9 and _";
  }
  return std::nullopt;
}

}  // namespace

ImageResult PackImage(const ImageRequest& request) {
  ImageResult result;
  if (const auto error = CheckLabel(request.label)) {
    result.errors.push_back(*error);
    return result;
  }
  const TempDir medium;
  if (medium.Path().empty()) {
    result.errors.push_back("cannot make a temporary folder: " + std::string(std::strerror(errno)));
    return result;
  }
  const PackResult packed = Pack({request.sourceDir, medium.Path(), request.setup});
  if (!packed.ok()) {
    result.errors = packed.errors;
    return result;
  }
  result.packageSize = packed.packageSize;
  std::vector<std::string> companions;
  if (request.setup) {
    companions = SetupCompanions(*request.setup);
    const std::string setupName = SetupFileName(*request.setup);
    if (IsWindowsProgram(setupName)) {
      if (auto error = WriteNewFile(medium.Path(), kAutorunFileName, Autorun(setupName))) {
        result.errors.push_back(*error);
        return result;
      }
    }
  }
  if (auto error = WriteImage(medium, companions, request.label, request.image, result.imageSize)) {
    result.errors.push_back(*error);
  }
  return result;
}

}  // namespace naltep::iso
