// Disc images with libisofs: the medium is laid out in a temporary folder by
// the package library's Pack, then libisofs writes that folder as the image.
#include "tools/iso.h"

// The image comes out through libisofs' own copy of libburn's burn_source.
#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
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
// How much of the image is taken from libisofs at a time.
constexpr std::size_t kReadSize = 1 << 16;
// The largest file ISO 9660 holds in one extent, as libisofs writes it.
constexpr std::uint64_t kMaxFileSize = 0xffffffffull;

// The folder that holds `path`, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::string folder = platform::ParentPath(path);
  return folder.empty() ? "." : folder;
}

// The names in a folder, sorted; none when it cannot be read.
std::vector<std::string> SortedNames(const std::string& path) {
  std::vector<std::string> names = platform::FolderNames(path);
  std::sort(names.begin(), names.end());
  return names;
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

// libisofs' stream object, whose C declaration names a member "class":
// the same layout under other names.
struct StreamObject {
  IsoStreamIface* iface;
  int refcount;
  void* data;
};

// What is wrong with the files that go onto the disc from where they lie:
// one that is missing, or two of one name.
std::optional<std::string> CheckSources(const std::vector<MediumFile>& files) {
  std::vector<std::string> names = {kPackageFileName};
  for (const MediumFile& file : files) {
    if (std::find(names.begin(), names.end(), file.name) != names.end()) {
      return file.name + ": two files of this name on the disc";
    }
    names.push_back(file.name);
    if (file.from.empty()) continue;
    const auto status = platform::Status(file.from);
    if (!status) return file.from + ": " + platform::LastErrorText();
    if (status->kind == platform::FileKind::kMissing) return file.from + ": missing";
  }
  return std::nullopt;
}

// The package, made from the application's files as libisofs reads it
// (on its writing thread); Failure() is asked when the image is complete.
class PackageSource {
 public:
  explicit PackageSource(const PackagePlan& plan) : plan_(plan) {}

  // A new libisofs stream over this source, which must outlive it.
  IsoStream* NewStream() {
    auto* object = static_cast<StreamObject*>(std::malloc(sizeof(StreamObject)));
    if (object == nullptr) return nullptr;
    *object = {&kClass, 1, this};
    return reinterpret_cast<IsoStream*>(object);
  }

  const std::string& Failure() const { return failure_; }

 private:
  static PackageSource& Of(IsoStream* stream) {
    return *static_cast<PackageSource*>(reinterpret_cast<StreamObject*>(stream)->data);
  }
  static int Open(IsoStream* stream) {
    PackageSource& source = Of(stream);
    source.stream_.emplace(source.plan_);
    source.next_ = source.end_ = 0;
    return ISO_SUCCESS;
  }
  static int Close(IsoStream* stream) {
    Of(stream).stream_.reset();
    return ISO_SUCCESS;
  }
  static off_t Size(IsoStream* stream) { return static_cast<off_t>(Of(stream).plan_.Size()); }
  // libisofs asks for a block at a time; the files are read a megabyte at
  // a time.
  static int Read(IsoStream* stream, void* data, std::size_t count) {
    PackageSource& source = Of(stream);
    if (!source.stream_) return ISO_FILE_NOT_OPENED;
    std::size_t done = 0;
    while (done < count) {
      if (source.next_ == source.end_ && !source.Fill()) return ISO_FILE_READ_ERROR;
      if (source.next_ == source.end_) break;
      const std::size_t n = std::min(count - done, source.end_ - source.next_);
      std::memcpy(static_cast<char*>(data) + done, source.buffer_.data() + source.next_, n);
      source.next_ += n;
      done += n;
    }
    return static_cast<int>(done);
  }
  bool Fill() {
    buffer_.resize(kReadAhead);
    const std::int64_t n = stream_->Read(buffer_.data(), buffer_.size());
    if (n < 0) {
      if (failure_.empty()) failure_ = stream_->Error();
      return false;
    }
    next_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }
  static int IsRepeatable(IsoStream* /*stream*/) { return 1; }
  static void Id(IsoStream* /*stream*/, unsigned int* fs, dev_t* dev, ino_t* ino) {
    // The numbers libisofs hands out to a stream that has none of its own.
    *fs = 0;
    *dev = 0;
    *ino = serial_id++;
  }
  static void Free(IsoStream* /*stream*/) {}

  static IsoStreamIface kClass;

  static constexpr std::size_t kReadAhead = 1 << 20;

  const PackagePlan& plan_;
  std::optional<PackageStream> stream_;
  std::vector<char> buffer_;
  std::size_t next_ = 0;  // what of buffer_ is still to be handed out
  std::size_t end_ = 0;
  std::string failure_;
};

IsoStreamIface PackageSource::kClass = {0,
                                        {'u', 's', 'e', 'r'},
                                        Open,
                                        Close,
                                        Size,
                                        Read,
                                        IsRepeatable,
                                        Id,
                                        Free,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};

// "YYYYMMDDhhmmsscc" in UTC: the volume's time and UUID.
std::string VolumeTimes(time_t time, int hundredths) {
  tm parts{};
  gmtime_r(&time, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%02d", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                hundredths);
  return text;
}

// The volume's times for a disc whose bytes hash to `hash`.
std::string VolumeTimesOf(std::uint64_t hash) {
  return VolumeTimes(static_cast<time_t>(kTimestamp + static_cast<time_t>(hash % kVolumeTimeSpan)),
                     static_cast<int>(hash / kVolumeTimeSpan % 100));
}

// The volume's time that SOURCE_DATE_EPOCH gives (the reproducible-builds
// convention: seconds since 1970), when it is set.
struct SourceDate {
  std::optional<std::string> volumeTimes;
  std::optional<std::string> error;
};

SourceDate FromSourceDateEpoch() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  if (value == nullptr || *value == '\0') return {};
  const std::string text = value;
  // Up to the last second of 9999, the last year ISO 9660 can write.
  constexpr unsigned long long kLast = 253402300799ull;
  if (text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoull(text) > kLast) {
    return {std::nullopt, "SOURCE_DATE_EPOCH is '" + text +
                              "', not a number of seconds since 1970; set it to one, or unset it"};
  }
  return {VolumeTimes(static_cast<time_t>(std::stoull(text)), 0), std::nullopt};
}

// Where the volume descriptors of an image keep the volume's creation and
// modification times: the primary one at block 16, Joliet's after it.
constexpr std::uint64_t kFirstDescriptor = 16ull * kBlockSize;
constexpr std::size_t kDescriptorBlocks = 4;
constexpr std::size_t kCreationAt = 813;
constexpr std::size_t kModificationAt = 830;

// The image's bytes, as they come, into the file it is written to: kept
// whole nowhere, hashed on the way when the volume's times are to follow
// from them; the volume descriptors kept aside, to put those times in at
// the end.
class ImageFile {
 public:
  ImageFile(const std::string& path, bool hashed)
      : path_(path), writer_(FolderOf(path), platform::FileName(path), false), hashed_(hashed) {
    if (hashed) {
      hash_.reset(XXH3_createState());
      if (hash_) XXH3_64bits_reset(hash_.get());
    }
  }
  ~ImageFile() {
    if (!done_) platform::RemoveQuietly(writer_.Path());
  }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  bool IsOpen() const { return writer_.IsOpen() && (!hashed_ || hash_); }

  bool Write(const unsigned char* data, std::size_t count) {
    if (hash_) XXH3_64bits_update(hash_.get(), data, count);
    KeepDescriptors(data, count);
    written_ += count;
    return writer_.Write(reinterpret_cast<const char*>(data), count);
  }

  // The times the hash of the image gives.
  std::string HashedTimes() const { return VolumeTimesOf(XXH3_64bits_digest(hash_.get())); }

  // Puts `times` into every volume descriptor that has them.
  bool SetVolumeTimes(const std::string& times) {
    for (std::size_t block = 0; block < kDescriptorBlocks; ++block) {
      const char* descriptor = descriptors_.data() + block * kBlockSize;
      const auto type = static_cast<unsigned char>(descriptor[0]);
      if (type == 255 || std::memcmp(descriptor + 1, "CD001", 5) != 0) break;
      if (type != 1 && type != 2) continue;
      const std::uint64_t at = kFirstDescriptor + block * kBlockSize;
      if (!writer_.WriteAt(times.data(), 16, at + kCreationAt) ||
          !writer_.WriteAt(times.data(), 16, at + kModificationAt)) {
        return false;
      }
    }
    return true;
  }

  // Makes the image durable and gives it its name.
  bool Finish() {
    done_ = writer_.FinishDurably() && platform::ReplaceDurably(writer_.Path(), path_);
    return done_;
  }

  std::uint64_t Written() const { return written_; }

 private:
  void KeepDescriptors(const unsigned char* data, std::size_t count) {
    const std::uint64_t end = written_ + count;
    const std::uint64_t from = std::max<std::uint64_t>(written_, kFirstDescriptor);
    const std::uint64_t to = std::min<std::uint64_t>(end, kFirstDescriptor + descriptors_.size());
    if (from >= to) return;
    std::memcpy(descriptors_.data() + (from - kFirstDescriptor), data + (from - written_),
                static_cast<std::size_t>(to - from));
  }

  struct HashDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
  };

  std::string path_;
  platform::Writer writer_;
  bool hashed_ = false;
  std::unique_ptr<XXH3_state_t, HashDeleter> hash_;
  std::array<char, kDescriptorBlocks * kBlockSize> descriptors_{};
  std::uint64_t written_ = 0;
  bool done_ = false;
};

// Why the image of `size` bytes does not fit beside `path`; nothing when
// it does.
std::optional<std::string> CheckFreeSpace(const std::string& path, std::uint64_t size) {
  const std::string folder = FolderOf(path);
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) != 0) return std::nullopt;
  const std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  if (size <= free) return std::nullopt;
  return path + ": the image needs " + std::to_string(size) + " bytes (" +
         std::to_string((size + (1 << 20) - 1) >> 20) + " MiB), but " + folder + " has only " +
         std::to_string(free) + " bytes (" + std::to_string(free >> 20) +
         " MiB) free; make room or write the image elsewhere";
}

// The image's bytes from libisofs into `file`; the error, if any.
std::optional<std::string> StreamImage(burn_source* source, std::uint64_t total, ImageFile& file,
                                       const std::function<void(std::uint64_t)>& progress) {
  std::vector<unsigned char> buffer(kReadSize);
  // libisofs hands out a read only whole: the last one asks for what is
  // left.
  const auto next = [&] {
    return static_cast<int>(std::min<std::uint64_t>(buffer.size(), total - file.Written()));
  };
  int n = 0;
  while (file.Written() < total && (n = source->read_xt(source, buffer.data(), next())) > 0) {
    if (platform::Interrupted()) {
      source->cancel(source);
      return std::string("interrupted");
    }
    if (!file.Write(buffer.data(), static_cast<std::size_t>(n))) {
      source->cancel(source);
      return "cannot write: " + platform::LastErrorText();
    }
    if (progress) progress(file.Written());
  }
  if (file.Written() < total) {
    const int failure = Library::LastFailure();
    return "the image could not be made: " +
           (failure != 0 ? LibraryError(failure) : std::string("the image library failed"));
  }
  return std::nullopt;
}

// Adds the file, or the folder with all it holds, at the host path `from`
// to the image's folder `parent` as `name`: everyone may read it, programs
// stay programs, a folder's entries come in the order of their names.
// libisofs' result.
int AddTree(IsoImage* image, IsoDir* parent, const std::string& from, const std::string& name,
            bool executable) {
  struct stat status {};
  if (::stat(from.c_str(), &status) != 0) return ISO_FILE_DOESNT_EXIST;
  if (!S_ISDIR(status.st_mode)) {
    // libisofs takes host paths from the root only.
    const std::string host = platform::AbsolutePath(from);
    IsoNode* file = nullptr;
    const int result = iso_tree_add_new_node(image, parent, name.c_str(), host.c_str(), &file);
    if (result >= 0) {
      iso_node_set_permissions(file, executable || (status.st_mode & 0111) ? 0555 : 0444);
    }
    return result;
  }
  IsoDir* folder = nullptr;
  int result = iso_tree_add_new_dir(parent, name.c_str(), &folder);
  for (const std::string& entry : SortedNames(from)) {
    if (result < 0) break;
    result = AddTree(image, folder, platform::JoinPath(from, entry), entry, false);
  }
  return result;
}

// Adds a file of `bytes` to the disc's root.
int AddText(IsoImage* image, const std::string& name, const std::string& bytes, bool executable) {
  auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size()));
  if (copy == nullptr) return ISO_OUT_OF_MEM;
  std::copy(bytes.begin(), bytes.end(), copy);
  IsoStream* stream = nullptr;
  int result = iso_memory_stream_new(copy, bytes.size(), &stream);
  if (result < 0) {
    std::free(copy);
    return result;
  }
  IsoFile* file = nullptr;
  result = iso_tree_add_new_file(iso_image_get_root(image), name.c_str(), stream, &file);
  if (result < 0) {
    iso_stream_unref(stream);
    return result;
  }
  iso_node_set_permissions(reinterpret_cast<IsoNode*>(file), executable ? 0555 : 0444);
  return result;
}

// Puts what the disc holds into `image`: the package from `source`, and
// `files` beside it; the error, if any.
std::optional<std::string> LayOut(IsoImage* image, const std::vector<MediumFile>& files,
                                  PackageSource& source) {
  IsoStream* stream = source.NewStream();
  if (stream == nullptr) return "libisofs: " + LibraryError(ISO_OUT_OF_MEM);
  IsoFile* package = nullptr;
  int result = iso_tree_add_new_file(iso_image_get_root(image), kPackageFileName, stream, &package);
  if (result < 0) {
    iso_stream_unref(stream);
    return std::string(kPackageFileName) + ": cannot lay out the disc: " + LibraryError(result);
  }
  iso_node_set_permissions(reinterpret_cast<IsoNode*>(package), 0444);
  for (const MediumFile& file : files) {
    result = file.from.empty()
                 ? AddText(image, file.name, file.bytes, file.executable)
                 : AddTree(image, iso_image_get_root(image), file.from, file.name, file.executable);
    if (result < 0) {
      return (file.from.empty() ? file.name : file.from) +
             ": cannot lay out the disc: " + LibraryError(result);
    }
  }
  return std::nullopt;
}

// How libisofs is to write the disc.
void SetOptions(IsoWriteOpts* opts, std::string& volumeTimes) {
  // Joliet names for Windows, Rock Ridge for POSIX systems (the setup
  // program stays executable); owners, folder permissions and times fixed.
  iso_write_opts_set_joliet(opts, 1);
  iso_write_opts_set_rockridge(opts, 1);
  // Rock Ridge as of RRIP 1.10, which numbers no files: the numbers that
  // libisofs gives out change from run to run.
  iso_write_opts_set_rrip_version_1_10(opts, 1);
  iso_write_opts_set_replace_mode(opts, 1, 0, 1, 1);
  // Joliet names as the usual disc tools write them: without ";1", and
  // without a dot that the name does not hold ("NALTEP", not "NALTEP.").
  iso_write_opts_set_omit_version_numbers(opts, 2);
  iso_write_opts_set_no_force_dots(opts, 2);
  // One time for every file in every view: the records of all three trees
  // carry the Rock Ridge time stamp, not the volume's own time.
  iso_write_opts_set_dir_rec_mtime(opts, 7);
  iso_write_opts_set_replace_timestamps(opts, 2);
  iso_write_opts_set_default_timestamp(opts, kTimestamp);
  iso_write_opts_set_always_gmt(opts, 1);
  iso_write_opts_set_tail_blocks(opts, kPaddingBlocks);
  iso_write_opts_set_pvd_times(opts, kTimestamp, kTimestamp, 0, 0, volumeTimes.data());
}

// Writes the image that `image` lays out to `path`, with the volume times
// `sourceDate` gives or, without one, those its bytes give; the error, if
// any.
std::optional<std::string> WriteImage(IsoImage* image, const ImageRequest& request,
                                      const PackageSource& source,
                                      const std::optional<std::string>& sourceDate,
                                      std::uint64_t& size) {
  IsoWriteOpts* rawOpts = nullptr;
  int result = iso_write_opts_new(&rawOpts, 0);
  const std::unique_ptr<IsoWriteOpts, WriteOptsDeleter> opts(rawOpts);
  if (result < 0) return "libisofs: " + LibraryError(result);
  std::string volumeTimes = sourceDate.value_or(kVolumeTimes);
  SetOptions(opts.get(), volumeTimes);

  burn_source* rawSource = nullptr;
  result = iso_image_create_burn_source(image, opts.get(), &rawSource);
  if (result < 0) return request.image + ": cannot lay out the disc: " + LibraryError(result);
  const std::unique_ptr<burn_source, BurnSourceDeleter> burn(rawSource);
  const auto total = static_cast<std::uint64_t>(burn->get_size(burn.get()));
  std::optional<std::string> error = CheckFreeSpace(request.image, total);
  ImageFile file(request.image, !sourceDate);
  if (!error && !file.IsOpen()) error = "cannot write: " + platform::LastErrorText();
  if (error) {
    burn->cancel(burn.get());
    return request.image + ": " + *error;
  }
  const auto progress = [&](std::uint64_t done) {
    if (request.progress) request.progress(done, total);
  };
  error = StreamImage(burn.get(), total, file, progress);
  if (!error && !source.Failure().empty()) error = source.Failure();
  if (!error && !sourceDate && !file.SetVolumeTimes(file.HashedTimes())) {
    error = "cannot write: " + platform::LastErrorText();
  }
  if (!error && !file.Finish()) error = "cannot write: " + platform::LastErrorText();
  if (error) return request.image + ": " + *error;
  size = file.Written();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckLabel(const std::string& label) {
  if (label.empty() || label.size() > kMaxLabelLength ||
      label.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos) {
    return "the volume label '" + label + "' is not one ISO 9660 allows: 1 to " +
           std::to_string(kMaxLabelLength) + " of A to Z, 0 to 9 and _";
  }
  return std::nullopt;
}

namespace {

// What keeps the image from being written where it is to go; nothing when
// nothing does.
std::optional<std::string> CheckOutput(const ImageRequest& request) {
  const std::string folder = FolderOf(request.image);
  const auto status = platform::Status(folder);
  if (!status || status->kind != platform::FileKind::kDirectory) {
    return folder + ": no such folder to write the image in; make it first";
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    return folder + ": cannot write the image there: " + std::strerror(errno);
  }
  const auto image = platform::Status(request.image);
  if (image && image->kind == platform::FileKind::kDirectory) {
    return request.image + ": a folder; name the image file, as in " +
           platform::JoinPath(request.image, "NALTEP.iso");
  }
  std::vector<std::string> inputs = {request.sourceDir};
  for (const MediumFile& file : request.files) {
    if (!file.from.empty()) inputs.push_back(file.from);
  }
  return OverlapsInput(request.image, inputs);
}

// Every check that can be made before the image is written: the output,
// the files, the sizes; the plan of the package when all pass.
std::optional<PackagePlan> Check(const ImageRequest& request, ImageResult& result) {
  if (auto error = CheckLabel(request.label)) result.errors.push_back(*error);
  if (auto error = CheckOutput(request)) result.errors.push_back(*error);
  auto plan = PlanPackage(request.sourceDir, result.errors);
  if (auto error = CheckSources(request.files)) result.errors.push_back(*error);
  for (const MediumFile& file : request.files) {
    const auto status = file.from.empty() ? std::nullopt : platform::Status(file.from);
    if (status && status->kind == platform::FileKind::kFile) CheckSource(file.from, result.errors);
  }
  if (request.signing) CheckSource(request.signing->certificate, result.errors);
  if (plan && plan->Size() > kMaxFileSize) {
    result.errors.push_back(std::string(kPackageFileName) + ": " + std::to_string(plan->Size()) +
                            " bytes, more than a file on the disc can hold (4 GiB - 1, " +
                            std::to_string(kMaxFileSize) +
                            " bytes); make the files smaller or pack a medium folder instead");
  }
  if (!result.errors.empty()) return std::nullopt;
  result.warnings = PlanWarnings(*plan);
  result.packageSize = plan->Size();
  return plan;
}

}  // namespace

ImageResult PackImage(const ImageRequest& request) {
  ImageResult result;
  const SourceDate sourceDate = FromSourceDateEpoch();
  if (sourceDate.error) {
    result.errors.push_back(*sourceDate.error);
    return result;
  }
  const auto plan = Check(request, result);
  if (!plan) return result;

  // The package's stream reads through `source`, which outlives the image.
  PackageSource source(*plan);
  const Library library;
  if (library.Result() < 0) {
    result.errors.push_back("libisofs: " + LibraryError(library.Result()));
    return result;
  }
  time_t now = kTimestamp;
  iso_nowtime(&now, 1);
  IsoImage* rawImage = nullptr;
  const int made = iso_image_new(request.label.c_str(), &rawImage);
  const Image image(rawImage);
  std::optional<std::string> error;
  if (made < 0) error = "libisofs: " + LibraryError(made);
  // setup.exe is signed into a folder of its own beside the image, and
  // goes onto the disc from there.
  std::vector<MediumFile> files = request.files;
  std::optional<sign::SignedCopy> signedSetup;
  for (MediumFile& file : files) {
    if (error || !request.signing || file.name != kWindowsSetupName || file.from.empty()) continue;
    signedSetup.emplace(file.from, FolderOf(request.image), *request.signing);
    if (signedSetup->Path().empty()) error = signedSetup->Error();
    file.from = signedSetup->Path();
  }
  if (!error) error = LayOut(image.get(), files, source);
  if (!error)
    error = WriteImage(image.get(), request, source, sourceDate.volumeTimes, result.imageSize);
  if (error) result.errors.push_back(*error);
  return result;
}

}  // namespace naltep::iso
