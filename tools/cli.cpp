#include "tools/cli.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/disc.h"
#include "tools/iso.h"
#include "tools/medium.h"
#include "tools/package.h"
#include "tools/platform.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

constexpr const char* kUsage =
    R"(Usage: naltep pack [PROGRAMS] SOURCE_DIR MEDIUM_DIR
       naltep pack --iso [--label NAME] [PROGRAMS] SOURCE_DIR IMAGE.iso
       naltep list PACKAGE
       naltep verify PACKAGE TARGET_DIR
       naltep --help

Makes and checks the distribution medium of the setup program.

  pack    Builds MEDIUM_DIR/NALTEP from the application's files in SOURCE_DIR:
          NALdemo.hlp, Nal.cfg, bu_mess.1, bu_mess.2, message.1, message.2,
          phone.1, phone.2, station.1, station.2 and the program file
          NALTrain.exe, which goes into the package as seven parts. Then
          puts the setup programs beside it: setup.exe for Windows with an
          autorun.inf that starts it, and setup for Linux with what it
          carries (the rest of its folder, where a qt.conf lies beside it)
          and an autorun.sh that a Linux desktop offers to run when the
          disc is mounted. MEDIUM_DIR is created if needed. Everything is
          written under a temporary name and renamed when complete, so a
          failed run leaves no partial package behind.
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
            --iso         write the medium as the disc image IMAGE.iso
                          instead: ISO 9660 with Joliet and Rock Ridge
                          names. The same files give the same image, byte
                          for byte.
            --label NAME  the disc's volume label (default NALTEP): 1 to 32
                          of A to Z, 0 to 9 and _

  list    Shows each entry of PACKAGE: its step in the installation, its entry
          number, the file it becomes and its size; for the seven parts also
          the payload size and the trailing bytes that are ignored. Then names
          what is wrong with the package. Bytes after the 17th entry are only
          a warning, since the setup program never reads them.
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
error.
)";

// Where the command that runs now writes (RunCommand).
const naltep::Console* console = nullptr;

void Print(const std::string& text) { console->out(text); }

int UsageError(const std::string& message) {
  console->err("naltep: " + message + "\nTry 'naltep --help' for more information.\n");
  return kUsageError;
}

void Report(const std::string& message) { console->err("naltep: " + message + "\n"); }

// Says what is wrong with a package; true when it installs cleanly.
bool ReportFindings(const std::string& path, const naltep::PackageReport& report) {
  for (const naltep::Finding& finding : report.findings) {
    Report(path + ": " + (finding.IsWarning() ? "warning: " : "") + finding.text);
  }
  if (report.InstallsCleanly()) return true;
  Report(path + ": the setup program would not install this package cleanly");
  return false;
}

std::string Row(const std::string& step, const std::string& entry, const std::string& file,
                const std::string& size, const std::string& payload = "",
                const std::string& trailing = "") {
  char line[160];
  std::snprintf(line, sizeof line, "%4s  %5s  %-12s  %10s  %10s  %8s", step.c_str(), entry.c_str(),
                file.c_str(), size.c_str(), payload.c_str(), trailing.c_str());
  std::string text = line;
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Where a package named on the command line is: a file, or a file on a disc
// image, with what is wrong with that disc.
struct Source {
  naltep::PackageFile file;
  std::string image;  // the disc image it is on; empty for a package file
  std::vector<std::string> discProblems;
};

bool HasIsoSuffix(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.ends_with(".iso");
}

// The package named `operand`; nothing, after saying why, when it lies on a
// disc image that cannot be read.
std::optional<Source> Locate(const std::string& operand) {
  const auto path = naltep::disc::FindImagePath(operand);
  if (!path) {
    const auto status = naltep::platform::Status(operand);
    if (HasIsoSuffix(operand) && status && status->kind == naltep::platform::FileKind::kFile) {
      Report(operand +
             ": warning: no ISO 9660 volume descriptor at block 16, so no disc image; read as a "
             "package");
    }
    return Source{operand, "", {}};
  }
  const naltep::disc::Disc disc(path->image);
  if (!disc.Fatal().empty()) {
    Report(path->image + ": not a disc image that can be read: " + disc.Fatal());
    return std::nullopt;
  }
  const auto extent = disc.Find(path->member);
  if (!extent || extent->offset + extent->size > disc.ImageSize()) {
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
  for (const std::string& problem : source.discProblems) Report(source.image + ": " + problem);
  if (source.discProblems.empty()) return true;
  Report(source.image + ": not every reader would read this disc whole and alike");
  return false;
}

int List(const std::string& package, const Source& source) {
  const naltep::PackageReport report = naltep::ReadPackage(source.file);
  if (!report.entries.empty()) {
    Print(Row("step", "entry", "file", "size", "payload", "trailing") + "\n");
  }
  for (const naltep::EntryInfo& entry : report.entries) {
    const std::string step = std::to_string(entry.slot.step);
    const std::string number = std::to_string(entry.slot.number);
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
    if (entry.slot.part == 0) {
      Print(Row(step, number, entry.slot.name, size) + "\n");
    } else if (entry.HasValidPayload()) {
      Print(Row(step, number, entry.slot.name, size, std::to_string(*entry.payloadLength),
                std::to_string(entry.TrailingBytes())) +
            "\n");
    } else {
      Print(Row(step, number, entry.slot.name, size,
                entry.payloadLength ? std::to_string(*entry.payloadLength) : "?", "?") +
            "\n");
    }
    if (entry.slot.part == naltep::kPartCount) {
      const auto programSize = report.ProgramFileSize();
      Print(Row(std::to_string(naltep::kAssemblyStep), "-", naltep::kProgramFileName,
                programSize ? std::to_string(*programSize) : "?") +
            "  joined from dat1 to dat7\n");
    }
  }
  const bool packageClean = ReportFindings(package, report);
  if (!ReportDisc(source) || !packageClean) return kFailure;
  Print(package + ": " + std::to_string(report.entries.size()) + " entries, " +
        std::to_string(report.fileSize) + " bytes; the setup program installs it cleanly\n");
  return kSuccess;
}

int Verify(const std::string& package, const Source& source, const std::string& target) {
  const naltep::VerifyResult result = naltep::Verify(source.file, target);
  const bool packageClean = ReportFindings(package, result.package);
  const bool discClean = ReportDisc(source);
  for (const naltep::Difference& difference : result.differences) {
    Report(target + ": " + difference.text);
  }
  if (!result.differences.empty()) {
    Report(target + ": " + std::to_string(result.differences.size()) +
           (result.differences.size() == 1 ? " difference" : " differences") + " from " + package);
  }
  if (!packageClean || !discClean || !result.differences.empty()) return kFailure;
  Print(target + ": holds exactly what " + package + " installs\n");
  return kSuccess;
}

// The names of what goes beside the package, for the closing line.
std::string Beside(const std::vector<naltep::MediumFile>& files) {
  std::string names;
  for (std::size_t i = 0; i < files.size(); ++i) {
    names += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + files[i].name;
  }
  return names;
}

int PackImage(const naltep::iso::ImageRequest& request) {
  const naltep::iso::ImageResult result = naltep::iso::PackImage(request);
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

// Which setup programs go onto the medium, as the command line says.
struct ProgramOptions {
  naltep::Programs given;
  bool noSetup = false;
  bool noWindows = false;
  bool noLinux = false;
};

// Says that no program of `kind` was found, and where pack looked.
void ReportNotFound(naltep::ProgramKind kind, const std::string& dir) {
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
  if (options.noSetup || !options.given.Empty()) return options.given;
  const std::string self = naltep::platform::ThisProgram();
  const std::string dir = self.empty() ? std::string() : naltep::platform::ParentPath(self);
  naltep::Programs found;
  bool missing = false;
  for (const ProgramKind kind : {ProgramKind::kWindows, ProgramKind::kLinux}) {
    const bool windows = kind == ProgramKind::kWindows;
    if (windows ? options.noWindows : options.noLinux) continue;
    const std::optional<std::string> path = dir.empty() ? std::nullopt : naltep::LookUp(kind, dir);
    (windows ? found.windowsProgram : found.linuxProgram) = path;
#ifdef _WIN32
    // naltep.exe packs what stands beside it; a Linux program rarely does.
    if (!windows) continue;
#endif
    if (!path) {
      ReportNotFound(kind, dir);
      missing = true;
    }
  }
  if (missing) return std::nullopt;
  return found;
}

// A disc image instead of a medium folder when `label` is set.
int Pack(const std::string& source, const std::string& medium, const ProgramOptions& options,
         const std::optional<std::string>& label) {
  const std::optional<naltep::Programs> programs = ChoosePrograms(options);
  if (!programs) return kFailure;
  const std::vector<naltep::MediumFile> files = naltep::MediumFiles(*programs);
  // Ctrl-C stops the work, which removes what it began to write; the
  // guard then ends the program as the signal would have.
  const naltep::platform::InterruptGuard guard;
  if (label) return PackImage({source, medium, files, *label});
  const naltep::PackResult result = naltep::Pack({source, medium, files});
  if (!result.ok()) {
    for (const std::string& error : result.errors) Report(error);
    Report("nothing written to " + medium);
    return kFailure;
  }
  using naltep::platform::JoinPath;
  std::string wrote = "wrote " + JoinPath(medium, naltep::kPackageFileName) + " (" +
                      std::to_string(result.packageSize) + " bytes)";
  if (!files.empty()) wrote += " and " + Beside(files) + " beside it";
  Print(wrote + "\n");
  return kSuccess;
}

// Takes `path` as the program of its kind; false when one of that kind is
// given already.
bool GiveProgram(naltep::Programs& programs, const std::string& path) {
  std::optional<std::string>& slot = naltep::KindOf(path) == naltep::ProgramKind::kWindows
                                         ? programs.windowsProgram
                                         : programs.linuxProgram;
  if (slot) return false;
  slot = path;
  return true;
}

int Run(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      Print(kUsage);
      return kSuccess;
    }
  }
  if (args.empty()) return UsageError("no command given");

  const std::string& command = args[0];
  if (command != "pack" && command != "list" && command != "verify") {
    return UsageError("unknown command '" + command + "'");
  }

  std::vector<std::string> operands;
  ProgramOptions programs;
  std::vector<std::string> setups;
  bool iso = false;
  std::optional<std::string> label;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (command == "pack" && arg == "--no-setup") {
      programs.noSetup = true;
    } else if (command == "pack" && arg == "--no-windows") {
      programs.noWindows = true;
    } else if (command == "pack" && arg == "--no-linux") {
      programs.noLinux = true;
    } else if (command == "pack" && arg == "--setup") {
      if (i + 1 == args.size()) return UsageError("--setup needs a PATH");
      setups.push_back(args[++i]);
    } else if (command == "pack" && arg.starts_with("--setup=")) {
      setups.push_back(arg.substr(std::string("--setup=").size()));
    } else if (command == "pack" && arg == "--iso") {
      iso = true;
    } else if (command == "pack" && arg == "--label") {
      if (i + 1 == args.size()) return UsageError("--label needs a NAME");
      label = args[++i];
    } else if (command == "pack" && arg.starts_with("--label=")) {
      label = arg.substr(std::string("--label=").size());
    } else {
      return UsageError("unknown option '" + arg + "' for " + command);
    }
  }
  for (const std::string& setup : setups) {
    if (setup.empty()) return UsageError("--setup needs a PATH");
    if (!GiveProgram(programs.given, setup)) {
      return UsageError(std::string("--setup given twice for the ") +
                        naltep::KindName(naltep::KindOf(setup)) +
                        " program; a medium carries one of each kind");
    }
  }
  if (!setups.empty() && programs.noSetup) {
    return UsageError("--setup and --no-setup exclude each other");
  }
  if ((programs.given.windowsProgram && programs.noWindows) ||
      (programs.given.linuxProgram && programs.noLinux)) {
    return UsageError("--setup gives a program that --no-windows or --no-linux leaves out");
  }
  if (label && !iso) return UsageError("--label is for a disc image (--iso)");
  if (iso && !label) label = naltep::iso::kDefaultLabel;

  const std::size_t wanted = command == "list" ? 1 : 2;
  if (operands.size() != wanted) {
    return UsageError(command + " takes " + (wanted == 1 ? "one argument" : "two arguments") +
                      ", not " + std::to_string(operands.size()));
  }
  if (command == "pack") return Pack(operands[0], operands[1], programs, label);

  // A package on a disc image is read where it lies.
  const std::optional<Source> source = Locate(operands[0]);
  if (!source) return kFailure;
  if (command == "list") return List(operands[0], *source);
  return Verify(operands[0], *source, operands[1]);
}

}  // namespace

namespace naltep {

int RunCommand(const std::vector<std::string>& args, const Console& output) {
  console = &output;
  return Run(args);
}

}  // namespace naltep
