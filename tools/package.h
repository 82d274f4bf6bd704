// The package as the publisher's tool sees it.
//
// A package ("NALTEP") is 17 entries back to back, each a signed 32-bit
// little-endian length followed by that many bytes of data, with nothing
// before, between or after them. The setup program knows the entries by their
// place: entry N becomes the file kEntryTable[N - 1].name in the target
// directory. Entries 5 to 11 are the seven parts of the program file
// "NALTrain.exe": a part's data is again a length, the payload, and bytes
// that the setup program ignores. Between the seventh part and "message.1"
// the setup program joins the seven payloads into the program file and
// deletes the part files ("dat1" to "dat7").
//
// This library builds a package from the application's files, reads a
// package back and says what the setup program would stumble over, and
// checks an installed directory against a package. It prints nothing;
// cli.cpp does the talking.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/medium.h"
#include "tools/platform.h"
#include "tools/sign.h"

namespace naltep {

inline constexpr int kEntryCount = 17;
inline constexpr int kPartCount = 7;
// The largest length a length field can hold.
inline constexpr std::int64_t kMaxLength = 0x7fffffff;
// A part entry's own length field in front of its payload.
inline constexpr std::int64_t kLengthFieldSize = 4;

inline constexpr const char* kPackageFileName = "NALTEP";
inline constexpr const char* kProgramFileName = "NALTrain.exe";
inline constexpr const char* kSetupFileName = "setup";

// The setup program's name on a medium: "setup" with the extension of the
// program copied there ("setup.exe" for the Windows program).
std::string SetupFileName(const std::string& program);

// The step of the installation run that joins the program file; it has no
// entry of its own.
inline constexpr int kAssemblyStep = 12;

struct EntrySlot {
  int number;        // 1 to 17: its place in the package
  int step;          // 1 to 18: its step in the installation run
  const char* name;  // the file it becomes in the target directory
  int part;          // 1 to 7 for the parts of the program file, else 0
};

inline constexpr std::array<EntrySlot, kEntryCount> kEntryTable = {{
    {1, 1, "NALdemo.hlp", 0},
    {2, 2, "Nal.cfg", 0},
    {3, 3, "bu_mess.1", 0},
    {4, 4, "bu_mess.2", 0},
    {5, 5, "dat1", 1},
    {6, 6, "dat2", 2},
    {7, 7, "dat3", 3},
    {8, 8, "dat4", 4},
    {9, 9, "dat5", 5},
    {10, 10, "dat6", 6},
    {11, 11, "dat7", 7},
    {12, 13, "message.1", 0},
    {13, 14, "message.2", 0},
    {14, 15, "phone.1", 0},
    {15, 16, "phone.2", 0},
    {16, 17, "station.1", 0},
    {17, 18, "station.2", 0},
}};

// The sizes of the seven parts of a program file of `programSize` bytes:
// as even as possible, the larger parts first.
std::array<std::uint64_t, kPartCount> SplitSizes(std::uint64_t programSize);

// The largest entry that the 32-bit Windows setup program is sure to
// install: it holds a whole entry in one block of memory, and a 32-bit
// process has 2 GB of addresses with its DLLs, stacks and heap spread over
// them, so the largest free block is far smaller. Measured with setup.exe
// under Wine: 548 MiB install, 552 MiB stop with "Speicher reicht nicht
// aus"; 544 MiB leaves a margin for a system whose DLLs lie elsewhere.
inline constexpr std::int64_t kWindowsEntryLimit = std::int64_t{544} << 20;

// ---- pack ----------------------------------------------------------------

// The package that the files of a source folder make: each file checked,
// its size known, before anything is read.
struct PackagePlan {
  std::string sourceDir;
  // Each entry's length: a named file's size, a part's payload and its
  // length field.
  std::array<std::uint64_t, kEntryCount> lengths{};
  std::uint64_t Size() const;
};

// The plan for the files in `sourceDir`; nothing, with an error naming each
// file that is missing, unreadable or too large, when there is none.
std::optional<PackagePlan> PlanPackage(const std::string& sourceDir,
                                       std::vector<std::string>& errors);

// The warning for an entry of `length` bytes over kWindowsEntryLimit.
std::string TooLargeForWindows(const EntrySlot& slot, std::uint64_t length);

// Adds an error naming `path` unless it is a regular file that can be read.
void CheckSource(const std::string& path, std::vector<std::string>& errors);

// Why `output` may not be written: it is, or lies inside, one of `inputs`
// (files or folders); nothing when it may.
std::optional<std::string> OverlapsInput(const std::string& output,
                                         const std::vector<std::string>& inputs);

// Warnings about a planned package: an entry the 32-bit Windows program
// cannot hold in memory.
std::vector<std::string> PlanWarnings(const PackagePlan& plan);

// The bytes of a planned package, in order, read from the source files as
// they are asked for; the package is never held whole.
class PackageStream {
 public:
  explicit PackageStream(const PackagePlan& plan);

  // The next `count` bytes, fewer only at the end; -1 when a source file
  // cannot be read or is no longer as planned (Error() says which).
  std::int64_t Read(char* data, std::size_t count);
  const std::string& Error() const { return error_; }

 private:
  // A stretch of the package: bytes of its own (length fields), or the
  // next `count` bytes of a source file.
  struct Piece {
    std::string bytes;
    std::string path;
    std::uint64_t count = 0;
    bool endsFile = false;  // the file must end after it
  };
  std::size_t ReadPiece(Piece& piece, char* data, std::size_t count);
  std::size_t Fail(std::string error);

  std::vector<Piece> pieces_;
  std::size_t index_ = 0;
  std::uint64_t done_ = 0;  // of the current piece
  platform::Reader in_;
  std::string error_;
};

struct PackRequest {
  std::string sourceDir;
  std::string mediumDir;
  // What goes beside the package (medium.h's MediumFiles): the setup
  // programs and what comes with them.
  std::vector<MediumFile> files;
  // Told how many of the package's bytes are written, of how many, as the
  // writing goes on; may be empty.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress = nullptr;
  // Signs the Windows setup program (setup.exe) as it goes onto the
  // medium.
  std::optional<sign::Signing> signing = std::nullopt;
};

struct PackResult {
  std::vector<std::string> errors;    // each names the file it is about
  std::vector<std::string> warnings;  // PlanWarnings
  std::uint64_t packageSize = 0;
  bool ok() const { return errors.empty(); }
};

// Writes mediumDir/NALTEP from the ten named files and the program file in
// sourceDir, and the medium's other files beside it (a folder with all it
// holds). Every source file is checked before anything is written. The
// package and every other file are first written under temporary names and
// renamed only when all are complete; after a failure neither the temporary
// files nor a partial package remain, and whatever files the medium held
// before are untouched.
PackResult Pack(const PackRequest& request);

// ---- reading a package ---------------------------------------------------

enum class Problem {
  kCannotRead,           // the package file cannot be opened or read
  kLengthCutShort,       // the package ends inside an entry's length field
  kDataCutShort,         // the package ends inside an entry's data
  kNegativeLength,       // an entry's length is negative
  kPartTooShort,         // a part entry cannot hold its payload's length field
  kNegativePayload,      // a part's payload length is negative
  kPayloadTooLong,       // a part's payload length reaches past its entry
  kMissingEntries,       // the package ends before entry 17
  kBytesAfterLastEntry,  // bytes after entry 17: never read, only a warning
  kTooLargeForWindows    // an entry over kWindowsEntryLimit: only a warning
};

struct Finding {
  Problem problem;
  int entry;         // the entry it is about (1 to 17), 0 for none
  std::string text;  // a sentence for the publisher, without the file name
  bool IsWarning() const {
    return problem == Problem::kBytesAfterLastEntry || problem == Problem::kTooLargeForWindows;
  }
};

// One entry as found in the package; possibly cut short.
struct EntryInfo {
  EntrySlot slot;
  std::uint64_t offset = 0;  // where its length field starts
  bool lengthRead = false;   // the whole length field is there
  std::int32_t length = 0;
  std::uint64_t dataPresent = 0;  // how many of its data bytes are there
  // Parts only: the payload's length, when the entry holds its field.
  std::optional<std::int32_t> payloadLength;

  std::uint64_t DataOffset() const { return offset + kLengthFieldSize; }
  bool IsComplete() const {
    return lengthRead && length >= 0 && dataPresent == static_cast<std::uint64_t>(length);
  }
  // For a complete part whose payload lies inside it.
  bool HasValidPayload() const {
    return slot.part != 0 && IsComplete() && payloadLength && *payloadLength >= 0 &&
           *payloadLength <= length - kLengthFieldSize;
  }
  std::uint64_t PayloadOffset() const { return DataOffset() + kLengthFieldSize; }
  // Bytes after the payload, which the setup program ignores.
  std::uint64_t TrailingBytes() const {
    return HasValidPayload()
               ? static_cast<std::uint64_t>(length - kLengthFieldSize - *payloadLength)
               : 0;
  }
};

struct PackageReport {
  std::uint64_t fileSize = 0;
  std::vector<EntryInfo> entries;  // in package order, up to the first that is cut short
  std::vector<Finding> findings;

  // Whether the setup program would install every file without an error.
  bool InstallsCleanly() const;
  // Whether the package's file could not be read (as opposed to read and
  // found wrong).
  bool CannotBeRead() const;
  // The size of the joined program file, when all seven parts are sound.
  std::optional<std::uint64_t> ProgramFileSize() const;
};

// Where a package's bytes are: a whole file, or a stretch of one (the
// package on a disc image, read where it lies).
struct PackageFile {
  // Not explicit: a path alone stands for the whole file.
  PackageFile(std::string file) : path(std::move(file)) {}
  PackageFile(std::string file, std::uint64_t at, std::uint64_t count)
      : path(std::move(file)), offset(at), size(count) {}

  std::string path;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> size;  // to the file's end when none
};

PackageReport ReadPackage(const PackageFile& package);

// ---- verifying an installation -------------------------------------------

struct Difference {
  enum class Kind {
    kNotADirectory,  // the target directory itself is missing or no directory
    kMissing,        // an installed file is missing
    kNotAFile,       // something that is not a regular file stands in its place
    kContent,        // its bytes differ from the package's
    kLeftoverPart,   // a part file that the installation should have deleted
    kCannotRead      // it could not be read
  };
  Kind kind;
  std::string file;  // the name inside the target directory
  // kContent: the first byte (from 0) where the file and the package part
  // ways, which is the shorter one's size when one is the other's beginning.
  std::uint64_t offset = 0;
  std::string text;  // a sentence for the publisher, starting with `file`
};

struct VerifyResult {
  PackageReport package;
  std::vector<Difference> differences;
  bool ok() const { return package.InstallsCleanly() && differences.empty(); }
};

// Compares an installed directory with what the package installs: the ten
// named files byte for byte, "NALTrain.exe" with the seven payloads joined,
// and no part file left. Other files in the directory are not looked at.
// Files whose entries are damaged in the package are not compared; the
// package's findings say why.
VerifyResult Verify(const PackageFile& package, const std::string& target);

}  // namespace naltep
