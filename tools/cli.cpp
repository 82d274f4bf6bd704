/*
 * Turns a command line into one of three commands and an exit status. Run answers --help and
 * --version first, has Parse fill an Options, and then goes to Pack, or through Locate to List or
 * Verify. Parse takes the arguments from left to right and leaves what depends on several of them
 * to CheckOptions, so the commands can use operands and defaults without testing them again.
 * Print, Report and the progress line write through one file-wide console pointer, which
 * RunCommand has to set first: results go to its out, complaints and progress to its err.
 */
#include "tools/cli.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/disc.h"
#include "tools/iso.h"
#include "tools/medium.h"
#include "tools/package.h"
#include "tools/platform.h"
#include "tools/sign.h"

namespace {

// The end of kUsage promises these numbers to callers such as scripts, so the two change together.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

// How much of a volume label Windows reads: Joliet's label holds 16
// characters.
constexpr std::size_t kWindowsLabelLength = 16;

// Where --sign finds the certificate's password.
constexpr const char* kPasswordVariable = "NALTEP_SIGN_PASSWORD";

// The disc image options, where this build writes images.
#ifdef _WIN32
#define NALTEP_ISO_USAGE ""
// Empty rather than undefined, so that kUsage can name both macros in every build.
#define NALTEP_ISO_OPTIONS ""
#else
// Macros and not constants: kUsage is joined from adjacent string literals, which the compiler
// does for literals only.
#define NALTEP_ISO_USAGE                                                      \
  "       naltep pack --iso [--label NAME] [PROGRAMS] SOURCE_DIR IMAGE.iso\n" \
  "       naltep pack [--iso] --sign CERT.p12 [--timestamp URL] [PROGRAMS] SOURCE_DIR OUT\n"
#define NALTEP_ISO_OPTIONS                                                          \
  "            --iso         write the medium as the disc image IMAGE.iso\n"        \
  "                          instead: ISO 9660 with Joliet and Rock Ridge\n"        \
  "                          names; with a setup program ending in .exe also\n"     \
  "                          an autorun.inf that starts it. The same files\n"       \
  "                          give the same image, byte for byte; its volume\n"      \
  "                          time is SOURCE_DATE_EPOCH's when that is set.\n"       \
  "            --label NAME  the disc's volume label (default NALTEP): 1 to 32\n"   \
  "                          of A to Z, 0 to 9 and _; Windows reads 16\n"           \
  "            --sign CERT.p12  sign setup.exe (Authenticode, with osslsigncode)\n" \
  "                          as it goes onto the medium, with the code-signing\n"   \
  "                          certificate in CERT.p12; its password is taken from\n" \
  "                          NALTEP_SIGN_PASSWORD, or asked for on the terminal\n"  \
  "            --timestamp URL  have the signature time-stamped by the server\n"    \
  "                          URL (the medium then differs each time it is made)\n"
#endif

// The raw pieces keep their line breaks and leading spaces as typed, so each macro piece has to
// end in a line break and the raw piece after it has to start with its own indentation. Text moved
// to another column in the source moves in the output too.
constexpr const char* kUsage =
    "Usage: naltep pack [PROGRAMS] SOURCE_DIR MEDIUM_DIR\n" NALTEP_ISO_USAGE
    R"(       naltep list PACKAGE
       naltep verify PACKAGE TARGET_DIR
       naltep --help | --version

Makes and checks the distribution medium of the setup program.

  pack    Builds MEDIUM_DIR/NALTEP from the application's files in SOURCE_DIR:
          NALdemo.hlp, Nal.cfg, bu_mess.1, bu_mess.2, message.1, message.2,
          phone.1, phone.2, station.1, station.2 and the program file
          NALTrain.exe, which goes into the package as seven parts. Then
          puts the setup programs beside it: setup.exe for Windows with an
          autorun.inf that starts it, and setup for Linux with what it
          carries (the rest of its folder, where a qt.conf lies beside it)
          and an autorun.sh that a Linux desktop offers to run when the
          disc is mounted. MEDIUM_DIR is created if needed. Every file is
          checked before anything is written; everything is written under
          a temporary name and renamed when complete, so a failed run
          leaves no partial package behind. An output that is or lies
          inside SOURCE_DIR or a setup program is refused, and so is a
          MEDIUM_DIR named as a disc image (ending in .iso).
          Without --setup, pack takes both programs from beside this naltep
          or from where the build lays them out, the first that exists of
            Windows: DIR/setup.exe, DIR/../build-win32/setup.exe
            Linux:   DIR/bundle/setup, DIR/setup
          where DIR is the folder of this naltep (naltep.exe takes a Linux
          program only when one stands beside it).
            --setup PATH  a setup program to put on the medium instead: a
                          Windows one when its name ends in .exe, else a
                          Linux one; given once for each kind at most. Only
                          the programs given go onto the medium.
            --no-windows  leave the Windows program out
            --no-linux    leave the Linux program out
            --no-setup    write the package only
)" NALTEP_ISO_OPTIONS
    R"(            --quiet       no progress line (one is shown on a terminal for
                          work that takes longer than a second)

  list    Shows each entry of PACKAGE: its step in the installation, its entry
          number, the file it becomes and its size; for the seven parts also
          the payload size and the trailing bytes that are ignored. Then names
          what is wrong with the package. Bytes after the 17th entry are only
          a warning, since the setup program never reads them, and so is an
          entry larger than the 32-bit Windows setup program can hold in
          memory.
          A PACKAGE inside a disc image is IMAGE (its NALTEP) or IMAGE:NAME,
          for list and verify alike; an image is told by its content, and
          list and verify check it as Windows (Joliet), Linux (Rock Ridge)
          and ISO 9660 read it: the same files with the same bytes, each
          within the volume and within the image file.

  verify  Checks that TARGET_DIR holds what PACKAGE installs: the ten files
          byte for byte, NALTrain.exe equal to the seven parts joined, and no
          part file (dat1 to dat7) left behind. Other files are ignored.

Exit status: 0 on success; 1 when a file is missing or unreadable, the
package would not install cleanly, or the installation differs; 2 on a usage
error; 1 also when the standard output cannot be written.
)";

// Where the command that runs now writes (RunCommand).
const naltep::Console* console = nullptr;

void Print(const std::string& text) { console->out(text); }

// Returns the status as well as printing, so that a caller can report and leave in one return
// statement.
int UsageError(const std::string& message) {
  console->err("naltep: " + message + "\nTry 'naltep --help' for more information.\n");
  return kUsageError;
}

void Report(const std::string& message) { console->err("naltep: " + message + "\n"); }

// Says what is wrong with a package; true when it installs cleanly.
bool ReportFindings(const std::string& path, const naltep::PackageReport& report) {
  // Warnings are printed along with the errors but do not decide the result; that comes from
  // InstallsCleanly alone.
  for (const naltep::Finding& finding : report.findings) {
    Report(path + ": " + (finding.IsWarning() ? "warning: " : "") + finding.text);
  }
  if (report.InstallsCleanly()) return true;
  // A package that could not be read was not found wrong.
  if (!report.CannotBeRead()) {
    // A closing verdict after the single findings. For an unreadable package it is left out, but
    // the result is still false.
    Report(path + ": the setup program would not install this package cleanly");
  }
  return false;
}

// Lays out one line of the list table, the heading included, so that both share the same columns.
// The widths are minimums: a longer value pushes the rest to the right, and snprintf cuts the line
// at 159 characters rather than write past the buffer.
std::string Row(const std::string& step, const std::string& entry, const std::string& file,
                const std::string& size, const std::string& payload = "",
                const std::string& trailing = "") {
  char line[160];
  std::snprintf(line, sizeof line, "%4s  %5s  %-12s  %10s  %10s  %8s", step.c_str(), entry.c_str(),
                file.c_str(), size.c_str(), payload.c_str(), trailing.c_str());
  std::string text = line;
  // Empty last columns leave blanks behind: without payload and trailing, 22 of the 59 characters.
  // They go here, so that a remark the caller appends follows two spaces after the last value. For
  // a line of blanks only, npos + 1 is 0 and the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Where a package named on the command line is: a file, or a file on a disc
// image, with what is wrong with that disc.
struct Source {
  // For a package on an image this is the image's own path with the offset and size of the package
  // in it, so readers need not know about discs.
  naltep::PackageFile file;
  std::string image;  // the disc image it is on; empty for a package file
  // Kept here instead of printed at once, so that ReportDisc can give them after the findings
  // about the package.
  std::vector<std::string> discProblems;
};

// Takes a copy because it lowers the case in place. The cast to unsigned char is needed since
// tolower is undefined for negative values, which bytes of non-ASCII names can be where char is
// signed.
bool HasIsoSuffix(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.ends_with(".iso");
}

// The package named `operand`; nothing, after saying why, when it lies on a
// disc image that cannot be read.
std::optional<Source> Locate(const std::string& operand) {
  // Without an image path the operand is taken as a plain package file. Whether it exists is not
  // settled here; reading it later brings that out.
  const auto path = naltep::disc::FindImagePath(operand);
  if (!path) {
    const auto status = naltep::platform::Status(operand);
    // The warning needs an existing regular file: for a missing file or a folder, a remark about
    // its content would mislead.
    if (HasIsoSuffix(operand) && status && status->kind == naltep::platform::FileKind::kFile) {
      Report(operand +
             ": warning: no ISO 9660 volume descriptor at block 16, so no disc image; read as a "
             "package");
    }
    return Source{operand, "", {}};
  }
  const naltep::disc::Disc disc(path->image);
  // Only a fatal problem stops here. With lesser ones the package may still be found, and they
  // travel along in the Source.
  if (!disc.Fatal().empty()) {
    Report(path->image + ": not a disc image that can be read: " + disc.Fatal());
    return std::nullopt;
  }
  const auto extent = disc.Find(path->member);
  // The directory entry alone does not prove that the bytes are there, as in an image cut short.
  // With offset 4096 and size 2048 in an image of 5000 bytes, 6144 exceeds 5000 and the package is
  // refused; one that ends exactly at the image's end passes.
  if (!extent || extent->offset + extent->size > disc.ImageSize()) {
    // No Source is returned on this path, so ReportDisc will not run; the problems, which may
    // explain the missing file, have to be printed now.
    for (const std::string& problem : disc.Problems()) Report(path->image + ": " + problem);
    Report(path->image + ": " +
           (extent ? path->member + " is not wholly in the image"
                   : "the disc holds no file " + path->member));
    return std::nullopt;
  }
  return Source{{path->image, extent->offset, extent->size}, path->image, disc.Problems()};
}

// Says what is wrong with the disc a package lies on; true when nothing is.
bool ReportDisc(const Source& source) {
  // A plain package file has no disc problems, so it passes through here silently and counts as
  // true.
  for (const std::string& problem : source.discProblems) Report(source.image + ": " + problem);
  if (source.discProblems.empty()) return true;
  Report(source.image + ": not every reader would read this disc whole and alike");
  return false;
}

// Who signed the Windows setup program on the disc, or that no one did.
void ShowSigner(const Source& source) {
  // Information only: nothing here changes the exit status. A package outside an image has no disc
  // to look at.
  if (source.image.empty()) return;
  const std::string name = std::string(naltep::kSetupFileName) + ".exe";
  // The disc is opened a second time, since Source keeps where the package lies but not the Disc
  // that found it.
  const naltep::disc::Disc disc(source.image);
  const auto setup = disc.Find(name);
  if (!setup) return;
  const std::string signer = naltep::sign::Signer(source.image, setup->offset, setup->size);
  if (!signer.empty()) Print(name + ": " + signer + "\n");
}

// Prints the table first and the judgements after it, so that a damaged package still shows as
// much as could be read. The closing line that calls it clean appears only when package and disc
// both pass.
int List(const std::string& package, const Source& source) {
  const naltep::PackageReport report = naltep::ReadPackage(source.file);
  if (!report.entries.empty()) {
    Print(Row("step", "entry", "file", "size", "payload", "trailing") + "\n");
  }
  for (const naltep::EntryInfo& entry : report.entries) {
    const std::string step = std::to_string(entry.slot.step);
    const std::string number = std::to_string(entry.slot.number);
    // The tests go from the least known to the most: first whether there is a length at all, then
    // whether the data is all there, and only then what the payload says. Each later branch uses
    // values that the earlier ones have vouched for.
    if (!entry.lengthRead) {
      Print(Row(step, number, entry.slot.name, "?") + "  length field cut short\n");
      continue;
    }
    const std::string size = std::to_string(entry.length);
    if (!entry.IsComplete()) {
      Print(Row(step, number, entry.slot.name, size) +
            (entry.length < 0
                 ? "  negative"
                 : "  cut short: " + std::to_string(entry.dataPresent) + " bytes present") +
            "\n");
      continue;
    }
    // Part 0 marks an entry that becomes a file by itself; the pieces of the program file count
    // from 1 and have a payload length of their own inside the data.
    if (entry.slot.part == 0) {
      Print(Row(step, number, entry.slot.name, size) + "\n");
    } else if (entry.HasValidPayload()) {
      Print(Row(step, number, entry.slot.name, size, std::to_string(*entry.payloadLength),
                std::to_string(entry.TrailingBytes())) +
            "\n");
    } else {
      // The payload length is shown if it could be read, even when it is not valid, but the
      // trailing bytes depend on a valid one and stay a question mark.
      Print(Row(step, number, entry.slot.name, size,
                entry.payloadLength ? std::to_string(*entry.payloadLength) : "?", "?") +
            "\n");
    }
    // After the last part comes a row for the file that the parts are joined into, which has no
    // entry number of its own. An incomplete last part has left the loop body by now, so this row
    // is then missing.
    if (entry.slot.part == naltep::kPartCount) {
      const auto programSize = report.ProgramFileSize();
      Print(Row(std::to_string(naltep::kAssemblyStep), "-", naltep::kProgramFileName,
                programSize ? std::to_string(*programSize) : "?") +
            "  joined from dat1 to dat7\n");
    }
  }
  // Held in a variable instead of returned at once, so that the signer and the disc are still
  // reported for a faulty package.
  const bool packageClean = ReportFindings(package, report);
  ShowSigner(source);
  // ReportDisc stands first because it prints: the other way round, a faulty package would skip it
  // and hide the disc's problems.
  if (!ReportDisc(source) || !packageClean) return kFailure;
  // Being too large for the 32-bit program is compatible with a clean result, so it is looked for
  // separately and only qualifies the closing sentence.
  const bool windows = std::none_of(
      report.findings.begin(), report.findings.end(), [](const naltep::Finding& finding) {
        return finding.problem == naltep::Problem::kTooLargeForWindows;
      });
  Print(package + ": " + std::to_string(report.entries.size()) + " entries, " +
        std::to_string(report.fileSize) + " bytes; the setup program installs it cleanly" +
        (windows ? "" : ", but the 32-bit Windows one does not") + "\n");
  return kSuccess;
}

// Gathers every complaint before it decides, so one run shows the faults of the package, of the
// disc and of the target together.
int Verify(const std::string& package, const Source& source, const std::string& target) {
  const naltep::VerifyResult result = naltep::Verify(source.file, target);
  const bool packageClean = ReportFindings(package, result.package);
  const bool discClean = ReportDisc(source);
  for (const naltep::Difference& difference : result.differences) {
    Report(target + ": " + difference.text);
  }
  // A file that could not be read, or a target that is no folder, is no
  // difference found.
  using Kind = naltep::Difference::Kind;
  // The cast is there because count_if returns a signed type, while the totals are sizes.
  const auto count = [&](auto test) {
    return static_cast<std::size_t>(
        std::count_if(result.differences.begin(), result.differences.end(), test));
  };
  const std::size_t unread = count(
      [](const naltep::Difference& difference) { return difference.kind == Kind::kCannotRead; });
  // With two files that differ and one that is unreadable, this gives 2 and unread gives 1, each
  // with its own closing line. A target that is no folder adds to neither, as its own text has
  // said it all.
  const std::size_t found = count([](const naltep::Difference& difference) {
    return difference.kind != Kind::kCannotRead && difference.kind != Kind::kNotADirectory;
  });
  if (found > 0) {
    Report(target + ": " + std::to_string(found) + (found == 1 ? " difference" : " differences") +
           " from " + package);
  }
  if (unread > 0) {
    Report(target + ": " + std::to_string(unread) + (unread == 1 ? " file" : " files") +
           " could not be read to compare them");
  }
  // Tests the whole list and not `found`, so that an unread file or a target that is no folder
  // also fails.
  if (!packageClean || !discClean || !result.differences.empty()) return kFailure;
  Print(target + ": holds exactly what " + package + " installs\n");
  return kSuccess;
}

// A line on the terminal that shows how far a long piece of work has come:
// shown only after a second, redrawn at most ten times a second, and
// cleared at the end.
class Progress {
 public:
  // With `shown` false, Update returns early each time, so callers can pass on progress without
  // asking whether there is a terminal.
  Progress(std::string what, bool shown) : what_(std::move(what)), shown_(shown) {}
  // Covers a scope left by an exception. After an explicit Clear it does nothing, since drawn_ is
  // false by then.
  ~Progress() { Clear(); }
  // A copy would clear the same terminal line a second time, over whatever had been written there
  // since.
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(std::uint64_t done, std::uint64_t total) {
    using std::chrono::steady_clock;
    const auto now = steady_clock::now();
    // The first second counts from construction, not from the first call. last_ has a meaning only
    // once a line has been drawn, hence the test of drawn_ before it.
    if (!shown_ || now - start_ < std::chrono::seconds(1) ||
        (drawn_ && now - last_ < std::chrono::milliseconds(100))) {
      return;
    }
    last_ = now;
    drawn_ = true;
    // A total of 0 counts as finished, which also avoids dividing by zero. With 52428800 of
    // 209715200 bytes done the line reads 25% (50 of 200 MiB); the shift by 20 rounds down to
    // whole MiB.
    const std::uint64_t percent = total == 0 ? 100 : done * 100 / total;
    std::string line = "naltep: " + what_ + ": " + std::to_string(percent) + "% (" +
                       std::to_string(done >> 20) + " of " + std::to_string(total >> 20) + " MiB)";
    // A carriage return goes back to the start of the line but erases nothing, so a shorter text
    // would leave the end of a longer one standing. Padding to the widest line so far covers it.
    width_ = std::max(width_, line.size());
    line.resize(width_, ' ');
    console->err("\r" + line);
  }

  // Takes the line off the terminal, before what comes after the work.
  void Clear() {
    // Overwrites the line with as many blanks and returns to its start, so that the next message
    // begins in the first column.
    if (drawn_) console->err("\r" + std::string(width_, ' ') + "\r");
    drawn_ = false;
  }

 private:
  std::string what_;
  bool shown_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_;
  bool drawn_ = false;
  std::size_t width_ = 0;
};

// Which setup programs go onto the medium, as the command line says.
struct ProgramOptions {
  // Stays empty while the arguments are read; CheckPrograms fills it from Options::setups.
  naltep::Programs given;
  bool noSetup = false;
  bool noWindows = false;
  bool noLinux = false;
};

// What the command line asks of a command.
struct Options {
  std::string command;
  std::vector<std::string> operands;
  // Kept as typed, since a second program of one kind or an empty path is judged only when all
  // arguments are known.
  std::vector<std::string> setups;  // --setup, in the order given
  ProgramOptions programs;
  bool iso = false;
  bool quiet = false;
  // Empty means not given. CheckOptions puts in the default for --iso and refuses a label without
  // it, so afterwards there is a label exactly when an image is to be written.
  std::optional<std::string> label;
  std::optional<std::string> certificate;
  std::optional<std::string> timestampUrl;
};

void ReportWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) Report("warning: " + warning);
}

// The names of what goes beside the package, for the closing line.
std::string Beside(const std::vector<naltep::MediumFile>& files) {
  // The first name is tested for before the last, so a single file gets no "and". Three files come
  // out as "a, b and c": i = 1 is neither first nor last and gets the comma, i = 2 is the last.
  std::string names;
  for (std::size_t i = 0; i < files.size(); ++i) {
    names += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + files[i].name;
  }
  return names;
}

// What pack writes besides what it is told: the files beside the package,
// the signing, the progress.
struct PackJob {
  // A reference, so the Options have to outlive the job; they live in Run until the command is
  // over.
  const Options& options;
  std::vector<naltep::MediumFile> files;
  std::optional<naltep::sign::Signing> signing;
};

int PackImage(const PackJob& job) {
  const Options& options = job.options;
  // The label can be dereferenced because CheckOptions has set one for every --iso run. The
  // callback starts as null and is set below, once the Progress it draws on exists; that in turn
  // takes its text from request.image.
  naltep::iso::ImageRequest request{
      options.operands[0], options.operands[1], job.files, *options.label, nullptr, job.signing};
  Progress progress("writing " + request.image, !options.quiet && console->terminal);
  request.progress = [&](std::uint64_t done, std::uint64_t total) { progress.Update(done, total); };
  const naltep::iso::ImageResult result = naltep::iso::PackImage(request);
  // Has to come before the warnings and errors, which would otherwise be written onto the end of
  // the progress line.
  progress.Clear();
  ReportWarnings(result.warnings);
  if (!result.ok()) {
    for (const std::string& error : result.errors) Report(error);
    Report("nothing written to " + request.image);
    return kFailure;
  }
  std::string wrote = "wrote " + request.image + " (" + std::to_string(result.imageSize) +
                      " bytes), labelled " + request.label + ", with " + naltep::kPackageFileName +
                      " (" + std::to_string(result.packageSize) + " bytes)";
  if (!request.files.empty()) wrote += " and " + Beside(request.files);
  Print(wrote + "\n");
  return kSuccess;
}

// The folder counterpart of PackImage, with the same order: work, clear the line, warnings, then
// errors or the closing line.
int PackFolder(const PackJob& job) {
  const Options& options = job.options;
  const std::string& medium = options.operands[1];
  Progress progress("writing " + medium, !options.quiet && console->terminal);
  naltep::PackRequest request{options.operands[0], medium, job.files, nullptr, job.signing};
  // The lambda holds `progress` by reference, which is sound because both live until this function
  // returns and Pack is called in between.
  request.progress = [&](std::uint64_t done, std::uint64_t total) { progress.Update(done, total); };
  const naltep::PackResult result = naltep::Pack(request);
  progress.Clear();
  ReportWarnings(result.warnings);
  if (!result.ok()) {
    for (const std::string& error : result.errors) Report(error);
    Report("nothing written to " + medium);
    return kFailure;
  }
  using naltep::platform::JoinPath;
  std::string wrote = "wrote " + JoinPath(medium, naltep::kPackageFileName) + " (" +
                      std::to_string(result.packageSize) + " bytes)";
  if (!job.files.empty()) wrote += " and " + Beside(job.files) + " beside it";
  Print(wrote + "\n");
  return kSuccess;
}

// Says that no program of `kind` was found, and where pack looked.
void ReportNotFound(naltep::ProgramKind kind, const std::string& dir) {
  // Builds " (looked for A, B)" for the message. When naltep could not tell its own folder there
  // are no places to name, and the text stays empty.
  std::string looked;
  if (!dir.empty()) {
    for (const std::string& candidate : naltep::LookupPaths(kind, dir)) {
      looked += (looked.empty() ? " (looked for " : ", ") + candidate;
    }
    looked += ")";
  }
  Report(std::string("no ") + naltep::KindName(kind) + " setup program found" + looked +
         "; give --setup PATH, or " +
         (kind == naltep::ProgramKind::kWindows ? "--no-windows" : "--no-linux") +
         " to leave it out");
}

// The programs for the medium: those given, else those looked up beside
// this naltep; nothing, after saying why, when one that is wanted is not
// found.
std::optional<naltep::Programs> ChoosePrograms(const ProgramOptions& options) {
  using naltep::ProgramKind;
  // One --setup switches off the search for both kinds, so giving only a Windows program makes a
  // medium without a Linux one. With --no-setup `given` is empty, and that is a valid answer: an
  // empty set of programs means write the package alone, while nullopt means failure.
  if (options.noSetup || !options.given.Empty()) return options.given;
  const std::string self = naltep::platform::ThisProgram();
  const std::string dir = self.empty() ? std::string() : naltep::platform::ParentPath(self);
  naltep::Programs found;
  bool missing = false;
  // Both kinds are tried before giving up, so that one run names everything that is missing.
  for (const ProgramKind kind : {ProgramKind::kWindows, ProgramKind::kLinux}) {
    const bool windows = kind == ProgramKind::kWindows;
    if (windows ? options.noWindows : options.noLinux) continue;
    const std::optional<std::string> path = dir.empty() ? std::nullopt : naltep::LookUp(kind, dir);
    (windows ? found.windowsProgram : found.linuxProgram) = path;
#ifdef _WIN32
    // naltep.exe packs what stands beside it; a Linux program rarely does.
    if (!windows) continue;
#endif
    // Reached for the Windows program in every build, but for the Linux one only outside Windows;
    // naltep.exe goes on without it and says nothing.
    if (!path) {
      ReportNotFound(kind, dir);
      missing = true;
    }
  }
  if (missing) return std::nullopt;
  return found;
}

// The signing that --sign asks for, its password from the environment or
// the terminal; nothing, after saying why, when there is none to be had.
std::optional<naltep::sign::Signing> SigningOf(const Options& options) {
  // The environment goes first so that unattended runs need no terminal. Only an unset variable
  // leads to the question; a set one is taken as it is.
  const char* password = std::getenv(kPasswordVariable);
  std::optional<std::string> typed;
  if (password == nullptr) {
    typed = naltep::sign::AskPassword("Password for " + *options.certificate + ": ");
  }
  if (password == nullptr && !typed) {
    Report(std::string("no password for ") + *options.certificate + ": set " + kPasswordVariable +
           ", or run naltep on a terminal to be asked for it");
    return std::nullopt;
  }
  // One of the two is there by now: `typed` is read only when the variable is unset, and the test
  // above has then made sure of it.
  return naltep::sign::Signing{*options.certificate, password != nullptr ? password : *typed,
                               options.timestampUrl};
}

int Pack(const Options& options) {
  const std::optional<naltep::Programs> programs = ChoosePrograms(options.programs);
  if (!programs) return kFailure;
  // This can be judged only after ChoosePrograms, since the programs may come from the search. An
  // example is --sign together with --no-windows, which CheckPrograms lets through. It counts as a
  // usage error and so ends with 2, unlike a program that was not found.
  if (options.certificate && !programs->windowsProgram) {
    return UsageError("--sign signs the Windows setup program, and the medium has none");
  }
  PackJob job{options, naltep::MediumFiles(*programs), std::nullopt};
  // Assigns and tests in one step. The password is asked for last, so that no one types it for a
  // run that the checks above refuse.
  if (options.certificate && !(job.signing = SigningOf(options))) return kFailure;
  // Ctrl-C stops the work, which removes what it began to write; the
  // guard then ends the program as the signal would have.
  const naltep::platform::InterruptGuard guard;
  // The guard is a named local so that it lives through this whole call and is destroyed only
  // after the work has ended and cleaned up. It does not cover the password question, which comes
  // before it.
  return options.iso ? PackImage(job) : PackFolder(job);
}

// Takes a pack option without a value; false when `arg` is none.
bool TakePackFlag(const std::string& arg, Options& options) {
  // Picks the switch to set, or null for an argument that is not one of these. Giving the same
  // switch twice changes nothing.
  bool* flag = arg == "--no-setup"     ? &options.programs.noSetup
               : arg == "--no-windows" ? &options.programs.noWindows
               : arg == "--no-linux"   ? &options.programs.noLinux
               : arg == "--iso"        ? &options.iso
                                       : nullptr;
  if (flag != nullptr) *flag = true;
  return flag != nullptr;
}

// The pack options that take a value, and what the value is.
struct ValueOption {
  const char* name;
  // Only for the message when the value is missing, as in "--label needs a NAME".
  const char* what;
};
constexpr ValueOption kValueOptions[] = {
    {"--setup", "PATH"}, {"--label", "NAME"}, {"--sign", "CERT.p12"}, {"--timestamp", "URL"}};

// Where the value of the option `name` goes; `setup` for --setup, which
// may be given more than once.
std::optional<std::string>& ValueOf(Options& options, const std::string& name,
                                    std::optional<std::string>& setup) {
  // Returns a reference into `options`, so the caller's assignment lands there directly and a
  // repeated --label, --sign or --timestamp replaces the earlier value. For --setup the caller's
  // own variable is handed back, to be added to the list instead.
  if (name == "--label") return options.label;
  if (name == "--sign") return options.certificate;
  if (name == "--timestamp") return options.timestampUrl;
  return setup;
}

// Takes the option at args[i] (and its value: the next argument, or what
// follows "=") into `options`; the usage error, if any.
std::optional<std::string> TakeOption(const std::vector<std::string>& args, std::size_t& i,
                                      Options& options) {
  const std::string& arg = args[i];
  // The one option that every command takes; those below are for pack alone.
  if (arg == "--quiet" || arg == "-q") {
    options.quiet = true;
    return std::nullopt;
  }
  const bool pack = options.command == "pack";
  if (pack && TakePackFlag(arg, options)) return std::nullopt;
  for (const ValueOption& option : kValueOptions) {
    const std::string name = option.name;
    // The name has to match whole or be followed by "=", so --labels is not taken for --label.
    if (!pack || (arg != name && !arg.starts_with(name + "="))) continue;
    std::optional<std::string> setup;
    std::optional<std::string>& into = ValueOf(options, name, setup);
    // Tested before ++i below, which would otherwise run past the end of the arguments.
    if (arg == name && i + 1 == args.size()) return name + " needs a " + option.what;
    // `--label=DISC` is cut at 7 + 1 = 8, which leaves DISC. In the other form the next argument
    // is taken whatever it looks like, even with a leading dash, and since `i` is the caller's own
    // index, Parse's loop then steps over it.
    into = arg == name ? args[++i] : arg.substr(name.size() + 1);
    if (setup) options.setups.push_back(*setup);
    return std::nullopt;
  }
  // Also where a pack option given to list or verify ends up, which is why the message names the
  // command.
  return "unknown option '" + arg + "' for " + options.command;
}

// Takes `path` as the program of its kind; false when one of that kind is
// given already.
bool GiveProgram(naltep::Programs& programs, const std::string& path) {
  // Refers to the member itself, so the assignment below fills `programs`. The kind follows from
  // the path through KindOf.
  std::optional<std::string>& slot = naltep::KindOf(path) == naltep::ProgramKind::kWindows
                                         ? programs.windowsProgram
                                         : programs.linuxProgram;
  if (slot) return false;
  slot = path;
  return true;
}

// What is wrong with the programs the options name; the usage error, if
// any.
std::optional<std::string> CheckPrograms(Options& options) {
  ProgramOptions& programs = options.programs;
  // Runs first because the test against --no-windows and --no-linux needs the programs sorted by
  // kind.
  for (const std::string& setup : options.setups) {
    if (setup.empty()) return "--setup needs a PATH";
    if (!GiveProgram(programs.given, setup)) {
      return std::string("--setup given twice for the ") + naltep::KindName(naltep::KindOf(setup)) +
             " program; a medium carries one of each kind";
    }
  }
  if (!options.setups.empty() && programs.noSetup) {
    return "--setup and --no-setup exclude each other";
  }
  if ((programs.given.windowsProgram && programs.noWindows) ||
      (programs.given.linuxProgram && programs.noLinux)) {
    return "--setup gives a program that --no-windows or --no-linux leaves out";
  }
  if (options.certificate && programs.noSetup) {
    return "--sign signs the setup program: not with --no-setup";
  }
  return std::nullopt;
}

// An existing folder whose name ends in .iso does not count: there the user plainly means a
// folder.
bool HasIsoName(const std::string& path) {
  const auto status = naltep::platform::Status(path);
  return HasIsoSuffix(path) && !(status && status->kind == naltep::platform::FileKind::kDirectory);
}

// What is wrong with the options taken together; the usage error, if any.
std::optional<std::string> CheckOptions(Options& options) {
  // The order matters below: --label without --iso is refused before the default label goes in,
  // and the operands are counted before operands[1] is read.
  if (auto error = CheckPrograms(options)) return error;
  if (options.label && !options.iso) return "--label is for a disc image (--iso)";
  if (options.timestampUrl && !options.certificate) {
    return "--timestamp is for a signature (--sign)";
  }
  // Done before CheckLabel, so the default passes the same check as a label from the user.
  if (options.iso && !options.label) options.label = naltep::iso::kDefaultLabel;
  const std::size_t wanted = options.command == "list" ? 1 : 2;
  if (options.operands.size() != wanted) {
    return options.command + " takes " + (wanted == 1 ? "one argument" : "two arguments") +
           ", not " + std::to_string(options.operands.size());
  }
  if (options.label) {
    if (auto error = naltep::iso::CheckLabel(*options.label)) return error;
  }
  // Catches a forgotten --iso, which would otherwise make a folder with the name of an image.
  if (options.command == "pack" && !options.iso && HasIsoName(options.operands[1])) {
#ifdef _WIN32
    return options.operands[1] +
           " is named as a disc image, which the Linux build of naltep writes; give another name "
           "for a medium folder";
#else
    return options.operands[1] +
           " is named as a disc image; give --iso to write one, or another name for a medium "
           "folder";
#endif
  }
  return std::nullopt;
}

// The command line taken apart; the usage error, if any.
std::optional<std::string> Parse(const std::vector<std::string>& args, Options& options) {
  // Needs at least one argument, which Run has made sure of. The command has to come first: with
  // --quiet in front of it, --quiet is what gets refused as an unknown command.
  options.command = args[0];
  if (options.command != "pack" && options.command != "list" && options.command != "verify") {
    return "unknown command '" + options.command + "'";
  }
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are shorter than two characters and count as operands.
    // After "--" everything does, so a folder named -x can be given as `-- -x`.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (auto error = TakeOption(args, i, options)) {
      return error;
    }
  }
  return CheckOptions(options);
}

// Whether `option` comes before any "--".
bool Asked(const std::vector<std::string>& args, const std::string& option,
           const std::string& shortOption) {
  for (const std::string& arg : args) {
    // What follows "--" is an operand, so a file named --help can still be reached.
    if (arg == "--") return false;
    if (arg == option || arg == shortOption) return true;
  }
  return false;
}

int Run(const std::vector<std::string>& args) {
  // Answered before anything is parsed, so help is there even when the rest of the command line is
  // wrong.
  if (Asked(args, "--help", "-h")) {
    Print(kUsage);
    return kSuccess;
  }
  if (Asked(args, "--version", "-V")) {
    Print("naltep " NALTEP_VERSION "\n");
    return kSuccess;
  }
  if (args.empty()) return UsageError("no command given");
  Options options;
  if (auto error = Parse(args, options)) return UsageError(*error);
  // A warning and no error, since the longer label is allowed and other readers can show it whole.
  // Of a label with 20 characters, the first 16 are printed as what Windows will show.
  if (options.label && options.label->size() > kWindowsLabelLength) {
    Report("warning: Windows reads only the first " + std::to_string(kWindowsLabelLength) +
           " characters of the label: " + options.label->substr(0, kWindowsLabelLength));
  }
  if (options.command == "pack") return Pack(options);

  // A package on a disc image is read where it lies.
  const std::optional<Source> source = Locate(options.operands[0]);
  // Ends with 1 and not 2: the command line was in order, and Locate has already said why the
  // image could not be used.
  if (!source) return kFailure;
  // The operand goes along as typed, for the messages; the reading is done through `source`.
  if (options.command == "list") return List(options.operands[0], *source);
  return Verify(options.operands[0], *source, options.operands[1]);
}

}  // namespace

namespace naltep {

// Keeps only the address of `output`, so the Console has to live until this returns. As the
// pointer is shared by the whole file, two calls must not run at the same time.
int RunCommand(const std::vector<std::string>& args, const Console& output) {
  console = &output;
  return Run(args);
}

}  // namespace naltep
