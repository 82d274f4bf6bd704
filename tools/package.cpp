#include "tools/package.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <utility>

#include "tools/platform.h"

namespace naltep {
namespace {

using platform::FileKind;
using platform::JoinPath;
using platform::LastErrorText;
using platform::Reader;

constexpr std::size_t kChunkSize = 1 << 20;
// How deep the folders that go beside the package may nest.
constexpr int kMaxMediumDepth = 16;

// A failure while the medium is being written; its text names the file.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Encodes least significant byte first, whatever the machine's own byte order: 300 (0x12c) becomes
// 2c 01 00 00. The cast drops higher bits silently, so callers must have checked the length
// against kMaxLength; Pack does so before it writes.
std::array<char, 4> LengthField(std::int64_t length) {
  const auto value = static_cast<std::uint32_t>(length);
  return {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
          static_cast<char>((value >> 16) & 0xff), static_cast<char>((value >> 24) & 0xff)};
}

// The bytes are read as unsigned because plain char may be signed, and a byte such as 0x80 would
// then spread its sign over the higher bytes. The final cast restores the sign of the whole field:
// ff ff ff ff gives -1, which ReadPackage reports as a negative length.
std::int32_t DecodeLength(const char* bytes) {
  const auto b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// A file written under a temporary name in its final directory and renamed
// to its final name when complete. Until then the destructor removes it.
class TempFile {
 public:
  TempFile(const std::string& dir, const std::string& finalName, bool executable)
      : final_(JoinPath(dir, finalName)) {
    // path_ is set only once the file is open. If opening fails, the constructor throws, the
    // destructor never runs, and there is no path to remove.
    file_.emplace(dir, finalName, executable);
    if (!file_->IsOpen()) {
      throw PackError("cannot create a temporary file in " + dir + ": " + LastErrorText());
    }
    path_ = file_->Path();
  }
  ~TempFile() {
    // The writer goes before the removal, since Windows normally refuses to delete a file that is
    // still open. An empty path_ means the file already has its final name and must stay.
    file_.reset();
    if (!path_.empty()) platform::RemoveQuietly(path_);
  }
  // Two copies would share one temporary path, and the first one destroyed would delete the file
  // under the other.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void Write(const char* data, std::size_t count) {
    // Throwing here unwinds through Pack, so an interrupted run removes its temporary files in the
    // same way as a failed one.
    if (platform::Interrupted()) throw PackError("interrupted");
    if (!file_->Write(data, count)) Fail();
    written_ += count;
  }

  // Makes the content durable; nothing may be written afterwards.
  void Finish() {
    if (!file_->FinishDurably()) Fail();
  }

  // Replaces whatever had the final name, durably.
  void RenameIntoPlace() {
    if (platform::Interrupted()) throw PackError("interrupted");
    if (!platform::ReplaceDurably(path_, final_)) Fail();
    // Disarms the destructor; the temporary name no longer belongs to this object.
    path_.clear();
  }

  std::uint64_t written() const { return written_; }

 private:
  // Must directly follow the failed call, because the message takes its reason from the last
  // system error. It names the final file, not the temporary one, which would mean nothing to the
  // publisher.
  [[noreturn]] void Fail() const {
    throw PackError("cannot write " + final_ + ": " + LastErrorText());
  }

  std::string final_;
  std::string path_;
  std::optional<platform::Writer> file_;
  std::uint64_t written_ = 0;
};

// Copies exactly `count` bytes from `in` (the file `source`) to `out`.
void CopyBytes(Reader& in, const std::string& source, std::uint64_t count, TempFile& out,
               std::vector<char>& buffer) {
  // A count of 0 copies nothing, which is right for empty files and empty parts. The buffer must
  // not be empty, or the loop would make no progress.
  while (count > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
    const std::int64_t n = in.Read(buffer.data(), want);
    if (n < 0) throw PackError("cannot read " + source + ": " + LastErrorText());
    // A short read is taken as the end of the file. The length field already written promises
    // `count` bytes, so going on would shift the entries that follow; the copy is abandoned
    // instead.
    if (static_cast<std::size_t>(n) < want) {
      throw PackError(source + " became shorter while it was being read");
    }
    out.Write(buffer.data(), want);
    count -= want;
  }
}

// Why `in` (the file `source`) does not end where it was read to; nothing
// when it ends there.
std::optional<std::string> EndError(Reader& in, const std::string& source) {
  char byte;
  const std::int64_t n = in.Read(&byte, 1);
  if (n < 0) return "cannot read " + source + ": " + LastErrorText();
  if (n > 0) return source + " grew while it was being read";
  return std::nullopt;
}

void ExpectEnd(Reader& in, const std::string& source) {
  if (auto error = EndError(in, source)) throw PackError(*error);
}

Reader OpenSource(const std::string& source) {
  Reader in(source);
  if (!in.IsOpen()) throw PackError("cannot open " + source + ": " + LastErrorText());
  return in;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// For a missing file whose name its folder holds in other letters: what to
// do about it.
std::string OtherCaseHint(const std::string& path) {
  const std::string name = platform::FileName(path);
  const std::string folder = platform::ParentPath(path);
  for (const std::string& other : platform::FolderNames(folder.empty() ? "." : folder)) {
    if (other != name && Lowered(other) == Lowered(name)) {
      return " (the folder holds " + other + ", but names must match in case: rename it to " +
             name + ")";
    }
  }
  return "";
}

// The size of a source file that can be read, or an error that names it.
std::optional<std::uint64_t> SourceSize(const std::string& path, std::vector<std::string>& errors) {
  const auto status = platform::Status(path);
  if (!status) {
    errors.push_back(path + ": " + LastErrorText());
    return std::nullopt;
  }
  if (status->kind == FileKind::kMissing) {
    errors.push_back(path + ": missing" + OtherCaseHint(path));
    return std::nullopt;
  }
  if (status->kind != FileKind::kFile) {
    errors.push_back(path + ": not a regular file");
    return std::nullopt;
  }
  if (!Reader(path).IsOpen()) {
    errors.push_back(path + ": cannot open: " + LastErrorText());
    return std::nullopt;
  }
  return status->size;
}

std::string Bytes(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The length field's four bytes.
std::string LengthBytes(std::uint64_t length) {
  const auto field = LengthField(static_cast<std::int64_t>(length));
  return {field.begin(), field.end()};
}

// Plans the seven parts of the program file.
void PlanProgram(PackagePlan& plan, std::vector<std::string>& errors) {
  const std::string programPath = JoinPath(plan.sourceDir, kProgramFileName);
  const auto programSize = SourceSize(programPath, errors);
  if (!programSize) return;
  const auto partSizes = SplitSizes(*programSize);
  if (partSizes[0] + kLengthFieldSize > static_cast<std::uint64_t>(kMaxLength)) {
    errors.push_back(programPath + ": " + Bytes(*programSize) +
                     ", too large for seven parts of at most " +
                     std::to_string(kMaxLength - kLengthFieldSize) + " bytes each");
  }
  for (const EntrySlot& slot : kEntryTable) {
    if (slot.part == 0) continue;
    plan.lengths[static_cast<std::size_t>(slot.number - 1)] =
        partSizes[static_cast<std::size_t>(slot.part - 1)] + kLengthFieldSize;
  }
}

// The folders of `path` that do not exist yet, the deepest first.
std::vector<std::string> MissingFolders(std::string path) {
  std::vector<std::string> missing;
  for (;;) {
    const auto status = platform::Status(path);
    if (!status || status->kind != FileKind::kMissing) break;
    missing.push_back(path);
    const std::string parent = platform::ParentPath(path);
    if (parent.empty() || parent == path) break;
    path = parent;
  }
  return missing;
}

// A file of the medium beside the package, as it will be written: from a
// host file or from bytes of its own, to a path below the medium folder.
struct MediumCopy {
  std::string to;
  std::string from;
  const std::string* bytes = nullptr;
  bool executable = false;
};

// Adds the host file or folder `from` as `to` below the medium, a folder
// file by file; an error names what cannot be copied.
void PlanCopy(const std::string& from, const std::string& to, bool executable, int depth,
              std::vector<MediumCopy>& copies, std::vector<std::string>& errors) {
  const auto status = platform::Status(from);
  if (!status || status->kind != FileKind::kDirectory) {
    if (SourceSize(from, errors)) {
      copies.push_back({to, from, nullptr, executable || status->executable});
    }
    return;
  }
  // Folders linked into themselves would never end.
  if (depth == kMaxMediumDepth) {
    errors.push_back(from + ": folders nested more than " + std::to_string(kMaxMediumDepth) +
                     " deep");
    return;
  }
  std::vector<std::string> names = platform::FolderNames(from);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    PlanCopy(JoinPath(from, name), JoinPath(to, name), false, depth + 1, copies, errors);
  }
}

// Every file that goes beside the package, each checked; two of one name
// on the medium are an error.
std::vector<MediumCopy> PlanMediumCopies(const PackRequest& request,
                                         std::vector<std::string>& errors) {
  std::vector<MediumCopy> copies;
  std::vector<std::string> names = {kPackageFileName};
  for (const MediumFile& file : request.files) {
    if (std::find(names.begin(), names.end(), file.name) != names.end()) {
      errors.push_back(file.name + ": two files of this name on the medium" +
                       (file.from.empty() ? std::string() : " (one is " + file.from + ")"));
      continue;
    }
    names.push_back(file.name);
    if (file.from.empty()) {
      copies.push_back({file.name, "", &file.bytes, file.executable});
    } else {
      PlanCopy(file.from, file.name, file.executable, 0, copies, errors);
    }
  }
  return copies;
}

// Writes each copy under a temporary name in its folder, which is made if
// needed; the caller renames them into place.
std::vector<std::unique_ptr<TempFile>> WriteMediumCopies(const std::string& medium,
                                                         const std::vector<MediumCopy>& copies,
                                                         std::vector<char>& buffer,
                                                         std::vector<std::string>& created) {
  std::vector<std::unique_ptr<TempFile>> written;
  for (const MediumCopy& copy : copies) {
    const std::string path = JoinPath(medium, copy.to);
    const std::string folder = platform::ParentPath(path);
    const std::vector<std::string> missing = MissingFolders(folder);
    created.insert(created.end(), missing.rbegin(), missing.rend());
    if (!platform::MakeDirectories(folder)) {
      throw PackError("cannot create the directory " + folder + ": " + LastErrorText());
    }
    auto& file = written.emplace_back(
        std::make_unique<TempFile>(folder, platform::FileName(path), copy.executable));
    if (copy.bytes) {
      file->Write(copy.bytes->data(), copy.bytes->size());
    } else {
      Reader in = OpenSource(copy.from);
      const auto size = in.Size();
      if (!size) throw PackError("cannot read " + copy.from + ": " + LastErrorText());
      CopyBytes(in, copy.from, *size, *file, buffer);
      ExpectEnd(in, copy.from);
    }
    file->Finish();
  }
  return written;
}

// Signs the Windows setup program among `copies`, which then copy the
// signed program, kept in `signedSetup`.
void SignSetup(std::vector<MediumCopy>& copies, const std::string& folder,
               const sign::Signing& signing, std::optional<sign::SignedCopy>& signedSetup) {
  for (MediumCopy& copy : copies) {
    if (copy.to != kWindowsSetupName || copy.from.empty()) continue;
    signedSetup.emplace(copy.from, folder, signing);
    if (signedSetup->Path().empty()) throw PackError(signedSetup->Error());
    copy.from = signedSetup->Path();
  }
}

// Writes the package and the files beside it into the medium folder, each
// under a temporary name, then renames them all; the package's size.
std::uint64_t WriteMedium(const PackagePlan& plan, const PackRequest& request,
                          const std::vector<MediumCopy>& copies,
                          std::vector<std::string>& created) {
  std::vector<char> buffer(kChunkSize);
  TempFile package(request.mediumDir, kPackageFileName, false);
  PackageStream stream(plan);
  for (;;) {
    const std::int64_t n = stream.Read(buffer.data(), buffer.size());
    if (n < 0) throw PackError(stream.Error());
    if (n == 0) break;
    package.Write(buffer.data(), static_cast<std::size_t>(n));
    if (request.progress) request.progress(package.written(), plan.Size());
  }
  package.Finish();

  const std::vector<std::unique_ptr<TempFile>> written =
      WriteMediumCopies(request.mediumDir, copies, buffer, created);
  for (const auto& file : written) file->RenameIntoPlace();
  package.RenameIntoPlace();
  return package.written();
}

std::string EntryName(const EntrySlot& slot) {
  return "entry " + std::to_string(slot.number) + " (" + slot.name + ")";
}

std::string EntryAt(const EntryInfo& entry) {
  return EntryName(entry.slot) + " at byte " + std::to_string(entry.offset);
}

// The entries from `first` (0-based) to the last, which the package lacks.
Finding MissingEntries(int first) {
  // `first` must be below kEntryCount; ReadPackage calls this for a following entry only when
  // there is one. With four entries present, `first` is 4 and the text reads "entries 5 (dat1) to
  // 17 (station.2) are missing"; the finding carries number 5. With `first` at 16 the singular
  // form is used.
  const EntrySlot& from = kEntryTable[static_cast<std::size_t>(first)];
  const EntrySlot& last = kEntryTable.back();
  std::string text = first == kEntryCount - 1
                         ? EntryName(from) + " is missing"
                         : "entries " + std::to_string(from.number) + " (" + from.name + ") to " +
                               std::to_string(last.number) + " (" + last.name + ") are missing";
  return {Problem::kMissingEntries, from.number, text};
}

// Reads the bytes of a list of ranges of the package, one after another.
class RangeReader {
 public:
  struct Range {
    std::uint64_t offset;
    std::uint64_t size;
  };
  // Holds a reference to the reader, which must outlive this object, but owns its list of ranges.
  // Reads go by absolute offset and progress is kept in index_ and done_, so several RangeReaders
  // can be used in turn on the same Reader.
  RangeReader(Reader& in, std::vector<Range> ranges) : in_(in), ranges_(std::move(ranges)) {}

  std::uint64_t Total() const {
    std::uint64_t total = 0;
    for (const Range& range : ranges_) total += range.size;
    return total;
  }

  // Up to `count` bytes; 0 at the end; -1 when the package cannot be read.
  std::int64_t Read(char* data, std::size_t count) {
    // A loop rather than a single test, because a range may be empty: a part with payload length 0
    // must be stepped over, or the 0 returned for it would look like the end of all the data.
    while (index_ < ranges_.size() && done_ == ranges_[index_].size) {
      ++index_;
      done_ = 0;
    }
    if (index_ == ranges_.size()) return 0;
    const Range& range = ranges_[index_];
    // One call never crosses into the next range. With ranges of 10 and 5 bytes and a count of 12,
    // successive calls return 10, 5 and 0, so callers must accept fewer bytes than they asked for.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, range.size - done_));
    const std::int64_t n = in_.ReadAt(data, want, range.offset + done_);
    // The ranges come from lengths already checked against the package's size, so a short read
    // means that the package can no longer be read as it was, not that the data has ended.
    if (n < 0 || static_cast<std::size_t>(n) < want) return -1;
    done_ += want;
    return n;
  }

 private:
  Reader& in_;
  std::vector<Range> ranges_;
  std::size_t index_ = 0;
  std::uint64_t done_ = 0;
};

// Compares the installed file `name` in `target` with the package's bytes.
std::optional<Difference> CompareFile(const std::string& target, const std::string& name,
                                      RangeReader expected) {
  const std::string path = JoinPath(target, name);
  const auto status = platform::Status(path);
  if (!status) {
    return Difference{Difference::Kind::kCannotRead, name, 0, name + ": " + LastErrorText()};
  }
  if (status->kind == FileKind::kMissing) {
    return Difference{Difference::Kind::kMissing, name, 0, name + ": missing"};
  }
  if (status->kind != FileKind::kFile) {
    return Difference{Difference::Kind::kNotAFile, name, 0, name + ": not a regular file"};
  }
  Reader in(path);
  if (!in.IsOpen()) {
    return Difference{Difference::Kind::kCannotRead, name, 0,
                      name + ": cannot open: " + LastErrorText()};
  }

  // The expected size serves the buffer size and the message; the comparison itself runs on the
  // bytes, so a wrong length shows up as a difference at a definite offset. Even for an empty
  // entry the buffers hold one byte, which the probe for a longer file needs.
  const std::uint64_t expectedSize = expected.Total();
  // No larger than the comparison needs: one byte more than the package's.
  const auto chunk =
      static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, expectedSize + 1));
  std::vector<char> want(chunk);
  std::vector<char> have(chunk);
  std::uint64_t position = 0;
  std::optional<std::uint64_t> firstDifference;
  while (!firstDifference) {
    const std::int64_t wantCount = expected.Read(want.data(), want.size());
    if (wantCount < 0) {
      return Difference{Difference::Kind::kCannotRead, name, 0,
                        name + ": the package could not be read to compare it"};
    }
    // At the end of the package's bytes, one more byte tells a longer file.
    const std::size_t ask = wantCount == 0 ? 1 : static_cast<std::size_t>(wantCount);
    // Asks the file for just as many bytes as the package side delivered, which keeps both sides
    // at the same position even when a package read stopped at a range boundary.
    const std::int64_t haveCount = in.Read(have.data(), ask);
    if (haveCount < 0) {
      return Difference{Difference::Kind::kCannotRead, name, 0,
                        name + ": cannot read: " + LastErrorText()};
    }
    if (wantCount == 0) {
      if (haveCount > 0) firstDifference = position;
      break;
    }
    // Bytes are compared before lengths, so an early mismatch wins over a short file. If the
    // package has 5 bytes and the file only the first 3 of them, no mismatch is found, haveCount
    // is below wantCount and the difference is at byte 3.
    const auto common = static_cast<std::size_t>(std::min(wantCount, haveCount));
    const auto mismatch =
        std::mismatch(want.begin(), want.begin() + static_cast<long>(common), have.begin());
    if (mismatch.first != want.begin() + static_cast<long>(common)) {
      firstDifference = position + static_cast<std::uint64_t>(mismatch.first - want.begin());
    } else if (haveCount < wantCount) {
      firstDifference = position + static_cast<std::uint64_t>(haveCount);
    }
    position += common;
  }
  if (!firstDifference) return std::nullopt;

  // The size is asked again only for the message. If it cannot be had, the number of bytes
  // compared so far stands in for it.
  const std::uint64_t actualSize = in.Size().value_or(position);
  std::string text = name + ": ";
  if (actualSize == expectedSize) {
    text += "differs from the package at byte " + std::to_string(*firstDifference);
  } else {
    text += Bytes(actualSize) + " where the package has " + std::to_string(expectedSize) +
            "; the first difference is at byte " + std::to_string(*firstDifference);
  }
  return Difference{Difference::Kind::kContent, name, *firstDifference, text};
}

}  // namespace

// The remainder is spread one byte at a time over the first parts. For 10 bytes, base is 1 and
// larger is 3, giving 2, 2, 2, 1, 1, 1, 1; for 0 bytes all parts are empty. The sizes add up to
// programSize, and sizes[0] is the largest, which is why Pack checks only that one against the
// limit.
std::array<std::uint64_t, kPartCount> SplitSizes(std::uint64_t programSize) {
  std::array<std::uint64_t, kPartCount> sizes{};
  const std::uint64_t base = programSize / kPartCount;
  const std::uint64_t larger = programSize % kPartCount;
  for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = base + (i < larger ? 1 : 0);
  return sizes;
}

// The extension is the last name's part from its last dot, unless that dot
// starts the name (".profile" has none).
std::string SetupFileName(const std::string& program) {
  // Working on the last name alone keeps a dot in a directory name from counting. "out.d/tool"
  // gives "setup" and "a/tool.exe" gives "setup.exe". The name ".." is excluded by hand, since its
  // last dot is not at the start and would otherwise yield an extension of ".".
  const std::string name = platform::FileName(program);
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0 && name != "..";
  return kSetupFileName + (hasExtension ? name.substr(dot) : std::string());
}

std::uint64_t PackagePlan::Size() const {
  std::uint64_t size = 0;
  for (const std::uint64_t length : lengths) size += kLengthFieldSize + length;
  return size;
}

std::optional<PackagePlan> PlanPackage(const std::string& sourceDir,
                                       std::vector<std::string>& errors) {
  const auto source = platform::Status(sourceDir);
  if (!source || source->kind != FileKind::kDirectory) {
    errors.push_back(sourceDir + ": no such directory");
    return std::nullopt;
  }
  // Every file is looked at, so that one run names every fault.
  const std::size_t before = errors.size();
  PackagePlan plan{sourceDir, {}};
  for (const EntrySlot& slot : kEntryTable) {
    if (slot.part != 0) continue;
    const std::string path = JoinPath(sourceDir, slot.name);
    const auto size = SourceSize(path, errors);
    if (!size) continue;
    if (*size > static_cast<std::uint64_t>(kMaxLength)) {
      errors.push_back(path + ": " + Bytes(*size) + ", more than an entry can hold (" +
                       std::to_string(kMaxLength) + " bytes)");
    }
    plan.lengths[static_cast<std::size_t>(slot.number - 1)] = *size;
  }
  PlanProgram(plan, errors);
  if (errors.size() != before) return std::nullopt;
  return plan;
}

void CheckSource(const std::string& path, std::vector<std::string>& errors) {
  SourceSize(path, errors);
}

std::optional<std::string> OverlapsInput(const std::string& output,
                                         const std::vector<std::string>& inputs) {
  const std::string written = platform::AbsolutePath(output);
  for (const std::string& input : inputs) {
    const std::string read = platform::AbsolutePath(input);
    if (written.empty() || read.empty() || !platform::IsSameOrInside(written, read)) continue;
    return output + (written.size() == read.size() ? ": is " : ": lies inside ") + input +
           ", which the medium is made from; nothing written: name an output outside it";
  }
  return std::nullopt;
}

std::string TooLargeForWindows(const EntrySlot& slot, std::uint64_t length) {
  return EntryName(slot) + ": " + Bytes(length) +
         ", more than the 32-bit Windows setup program can hold in memory (" +
         std::to_string(kWindowsEntryLimit >> 20) +
         " MiB); it stops there with \"Speicher reicht nicht aus\"";
}

std::vector<std::string> PlanWarnings(const PackagePlan& plan) {
  std::vector<std::string> warnings;
  for (const EntrySlot& slot : kEntryTable) {
    const std::uint64_t length = plan.lengths[static_cast<std::size_t>(slot.number - 1)];
    if (length > static_cast<std::uint64_t>(kWindowsEntryLimit)) {
      warnings.push_back(TooLargeForWindows(slot, length));
    }
  }
  return warnings;
}

PackageStream::PackageStream(const PackagePlan& plan) {
  const std::string program = JoinPath(plan.sourceDir, kProgramFileName);
  for (const EntrySlot& slot : kEntryTable) {
    const std::uint64_t length = plan.lengths[static_cast<std::size_t>(slot.number - 1)];
    if (slot.part == 0) {
      pieces_.push_back({LengthBytes(length), "", 0, false});
      pieces_.push_back({"", JoinPath(plan.sourceDir, slot.name), length, true});
    } else {
      const std::uint64_t payload = length - kLengthFieldSize;
      pieces_.push_back({LengthBytes(length) + LengthBytes(payload), "", 0, false});
      pieces_.push_back({"", program, payload, slot.part == kPartCount});
    }
  }
}

std::int64_t PackageStream::Read(char* data, std::size_t count) {
  std::size_t done = 0;
  while (error_.empty() && done < count && index_ < pieces_.size()) {
    done += ReadPiece(pieces_[index_], data + done, count - done);
  }
  return error_.empty() ? static_cast<std::int64_t>(done) : -1;
}

std::size_t PackageStream::ReadPiece(Piece& piece, char* data, std::size_t count) {
  const std::uint64_t size = piece.path.empty() ? piece.bytes.size() : piece.count;
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - done_));
  if (piece.path.empty()) {
    std::copy_n(piece.bytes.data() + done_, n, data);
  } else {
    if (!in_.IsOpen()) in_ = Reader(piece.path);
    if (!in_.IsOpen()) return Fail("cannot open " + piece.path + ": " + LastErrorText());
    const std::int64_t got = in_.Read(data, n);
    if (got < 0) return Fail("cannot read " + piece.path + ": " + LastErrorText());
    if (static_cast<std::size_t>(got) < n) {
      return Fail(piece.path + " became shorter while it was being read");
    }
  }
  done_ += n;
  if (done_ < size) return n;
  if (piece.endsFile) {
    if (auto error = EndError(in_, piece.path)) return Fail(*error);
    in_.Close();
  }
  ++index_;
  done_ = 0;
  return n;
}

std::size_t PackageStream::Fail(std::string error) {
  error_ = std::move(error);
  return 0;
}

PackResult Pack(const PackRequest& request) {
  PackResult result;
  const auto plan = PlanPackage(request.sourceDir, result.errors);
  std::vector<MediumCopy> copies = PlanMediumCopies(request, result.errors);
  if (request.signing) SourceSize(request.signing->certificate, result.errors);
  std::vector<std::string> inputs = {request.sourceDir};
  for (const MediumFile& file : request.files) {
    if (!file.from.empty()) inputs.push_back(file.from);
  }
  if (auto error = OverlapsInput(request.mediumDir, inputs)) result.errors.push_back(*error);
  if (!plan || !result.errors.empty()) return result;
  result.warnings = PlanWarnings(*plan);

  // The folders this run creates, the outermost first, go again when it
  // fails.
  const std::vector<std::string> missing = MissingFolders(request.mediumDir);
  std::vector<std::string> created(missing.rbegin(), missing.rend());
  try {
    if (!platform::MakeDirectories(request.mediumDir)) {
      throw PackError("cannot create the directory " + request.mediumDir + ": " + LastErrorText());
    }
    std::optional<sign::SignedCopy> signedSetup;
    if (request.signing) SignSetup(copies, request.mediumDir, *request.signing, signedSetup);
    result.packageSize = WriteMedium(*plan, request, copies, created);
  } catch (const PackError& failure) {
    result.errors.push_back(failure.what());
    for (auto folder = created.rbegin(); folder != created.rend(); ++folder) {
      platform::RemoveEmptyFolder(*folder);
    }
  }
  return result;
}

bool PackageReport::InstallsCleanly() const {
  // An empty list of findings counts as clean, and so does one that holds nothing but warnings.
  return std::all_of(findings.begin(), findings.end(),
                     [](const Finding& finding) { return finding.IsWarning(); });
}

// Entries are counted as well as added up, because a package that ends early simply has fewer of
// them and a partial sum would look valid. The sum is 64-bit since seven payloads together can
// exceed a 32-bit length.
std::optional<std::uint64_t> PackageReport::ProgramFileSize() const {
  std::uint64_t size = 0;
  int parts = 0;
  for (const EntryInfo& entry : entries) {
    if (entry.slot.part == 0) continue;
    if (!entry.HasValidPayload()) return std::nullopt;
    size += static_cast<std::uint64_t>(*entry.payloadLength);
    ++parts;
  }
  if (parts != kPartCount) return std::nullopt;
  return size;
}

namespace {

// Reads a package's entries one by one into its report.
class EntryReader {
 public:
  EntryReader(Reader& in, std::uint64_t offset, PackageReport& report)
      : in_(in), offset_(offset), report_(report) {}

  // Reads every entry, and says what the setup program would stumble over.
  void ReadAll() {
    for (int index = 0; index < kEntryCount; ++index) {
      if (!ReadEntry(index)) return;
    }
    if (position_ < report_.fileSize) {
      Add(Problem::kBytesAfterLastEntry, 0,
          Bytes(report_.fileSize - position_) + " after entry 17 (at byte " +
              std::to_string(position_) + "); the setup program never reads them");
    }
  }

 private:
  void Add(Problem problem, int entry, std::string text) {
    report_.findings.push_back({problem, entry, std::move(text)});
  }

  // A length field that lies wholly inside the file.
  std::optional<std::int32_t> ReadLength(std::uint64_t offset) {
    char bytes[4];
    if (in_.ReadAt(bytes, sizeof bytes, offset_ + offset) != sizeof bytes) {
      Add(Problem::kCannotRead, 0, "cannot read: " + LastErrorText());
      return std::nullopt;
    }
    return DecodeLength(bytes);
  }

  // The entry at `index` (0-based); false when the entries after it
  // cannot be found.
  bool ReadEntry(int index) {
    const std::uint64_t left = report_.fileSize - position_;
    if (left == 0) {
      report_.findings.push_back(MissingEntries(index));
      return false;
    }
    EntryInfo& entry = report_.entries.emplace_back();
    entry.slot = kEntryTable[static_cast<std::size_t>(index)];
    entry.offset = position_;
    const bool last = index == kEntryCount - 1;
    if (left < kLengthFieldSize) {
      Add(Problem::kLengthCutShort, entry.slot.number,
          EntryAt(entry) + ": the package ends inside its length field (" + std::to_string(left) +
              " of 4 bytes)");
      if (!last) report_.findings.push_back(MissingEntries(index + 1));
      return false;
    }
    if (!ReadData(entry, left - kLengthFieldSize)) return false;
    if (!entry.IsComplete()) {
      Add(Problem::kDataCutShort, entry.slot.number,
          EntryAt(entry) + ": the package ends inside its data (" +
              std::to_string(entry.dataPresent) + " of " +
              Bytes(static_cast<std::uint64_t>(entry.length)) + ")");
      if (!last) report_.findings.push_back(MissingEntries(index + 1));
      return false;
    }
    CheckEntry(entry);
    position_ += kLengthFieldSize + static_cast<std::uint64_t>(entry.length);
    return true;
  }

  // Reads the entry's length and, for a part, its payload's length, with
  // `available` bytes after the length field; false when it cannot go on.
  bool ReadData(EntryInfo& entry, std::uint64_t available) {
    const auto length = ReadLength(position_);
    if (!length) return false;
    entry.lengthRead = true;
    entry.length = *length;
    if (entry.length < 0) {
      Add(Problem::kNegativeLength, entry.slot.number,
          EntryAt(entry) + ": negative length " + std::to_string(entry.length) +
              (entry.slot.number == kEntryCount ? "" : "; the entries after it cannot be found"));
      return false;
    }
    entry.dataPresent = std::min<std::uint64_t>(available, static_cast<std::uint64_t>(*length));
    if (entry.slot.part != 0 && entry.dataPresent >= kLengthFieldSize) {
      entry.payloadLength = ReadLength(entry.DataOffset());
      if (!entry.payloadLength) return false;
    }
    return true;
  }

  // What is wrong with a complete entry: a part's payload, its size.
  void CheckEntry(const EntryInfo& entry) {
    if (entry.length > kWindowsEntryLimit) {
      Add(Problem::kTooLargeForWindows, entry.slot.number,
          TooLargeForWindows(entry.slot, static_cast<std::uint64_t>(entry.length)));
    }
    if (entry.slot.part == 0) return;
    if (!entry.payloadLength) {
      Add(Problem::kPartTooShort, entry.slot.number,
          EntryAt(entry) + ": " + Bytes(static_cast<std::uint64_t>(entry.length)) +
              ", too short for the part's 4-byte payload length");
    } else if (*entry.payloadLength < 0) {
      Add(Problem::kNegativePayload, entry.slot.number,
          EntryAt(entry) + ": negative payload length " + std::to_string(*entry.payloadLength));
    } else if (!entry.HasValidPayload()) {
      Add(Problem::kPayloadTooLong, entry.slot.number,
          EntryAt(entry) + ": payload length " + std::to_string(*entry.payloadLength) +
              ", but the entry has only " + Bytes(static_cast<std::uint64_t>(entry.length) - 4) +
              " after it");
    }
  }

  Reader& in_;
  std::uint64_t offset_;
  PackageReport& report_;
  std::uint64_t position_ = 0;
};

// Opens the package's file and learns its size; nothing, with the finding
// that says why, when it cannot be read.
std::optional<Reader> OpenPackage(const PackageFile& package, PackageReport& report) {
  // Asked first: Windows refuses to open a folder, where POSIX opens it,
  // and a FIFO would keep the reader waiting.
  const auto status = platform::Status(package.path);
  if (status && status->kind != FileKind::kMissing && status->kind != FileKind::kFile) {
    report.findings.push_back({Problem::kCannotRead, 0, "not a regular file"});
    return std::nullopt;
  }
  Reader in(package.path);
  const auto size = in.IsOpen() ? in.Size() : std::nullopt;
  if (!size) {
    report.findings.push_back({Problem::kCannotRead, 0, "cannot open: " + LastErrorText()});
    return std::nullopt;
  }
  if (package.size && (package.offset > *size || *package.size > *size - package.offset)) {
    report.findings.push_back({Problem::kCannotRead, 0, "reaches past the end of its file"});
    return std::nullopt;
  }
  report.fileSize = package.size.value_or(*size);
  return in;
}

}  // namespace

PackageReport ReadPackage(const PackageFile& package) {
  PackageReport report;
  std::optional<Reader> in = OpenPackage(package, report);
  if (in) EntryReader(*in, package.offset, report).ReadAll();
  return report;
}

bool PackageReport::CannotBeRead() const {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& finding) {
    return finding.problem == Problem::kCannotRead;
  });
}

VerifyResult Verify(const PackageFile& package, const std::string& target) {
  VerifyResult result;
  result.package = ReadPackage(package);
  std::vector<Difference>& differences = result.differences;

  const auto status = platform::Status(target);
  if (!status || status->kind != FileKind::kDirectory) {
    const bool exists = status && status->kind != FileKind::kMissing;
    differences.push_back({Difference::Kind::kNotADirectory, "", 0,
                           exists ? "not a directory" : "no such directory"});
    return result;
  }
  // A package that cannot be read has no entries to compare; its findings
  // say why. It is not opened again: a FIFO would keep the reader waiting.
  // An empty package is read: the target may still hold part files.
  if (result.package.CannotBeRead()) return result;
  Reader in(package.path);

  // In the order of the installation run: the program file is joined
  // after the seventh part.
  using Range = RangeReader::Range;
  std::vector<Range> payloads;
  for (const EntryInfo& entry : result.package.entries) {
    std::optional<Difference> difference;
    if (entry.slot.part == 0 && entry.IsComplete()) {
      difference = CompareFile(target, entry.slot.name,
                               RangeReader(in, {{package.offset + entry.DataOffset(),
                                                 static_cast<std::uint64_t>(entry.length)}}));
    } else if (entry.slot.part != 0 && entry.HasValidPayload()) {
      payloads.push_back({package.offset + entry.PayloadOffset(),
                          static_cast<std::uint64_t>(*entry.payloadLength)});
      if (entry.slot.part == kPartCount && result.package.ProgramFileSize()) {
        difference = CompareFile(target, kProgramFileName, RangeReader(in, payloads));
      }
    }
    if (difference) differences.push_back(std::move(*difference));
  }
  for (const EntrySlot& slot : kEntryTable) {
    if (slot.part == 0) continue;
    if (platform::NameExists(JoinPath(target, slot.name))) {
      differences.push_back({Difference::Kind::kLeftoverPart, slot.name, 0,
                             std::string(slot.name) + ": part file left behind"});
    }
  }
  return result;
}

}  // namespace naltep
