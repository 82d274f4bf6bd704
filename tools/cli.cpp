#include "tools/cli.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/package.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

constexpr const char* kUsage =
    R"(Usage: naltep pack [--setup PATH | --no-setup] SOURCE_DIR MEDIUM_DIR
       naltep list PACKAGE
       naltep verify PACKAGE TARGET_DIR
       naltep --help

Makes and checks the distribution medium of the setup program.

  pack    Builds MEDIUM_DIR/NALTEP from the application's files in SOURCE_DIR:
          NALdemo.hlp, Nal.cfg, bu_mess.1, bu_mess.2, message.1, message.2,
          phone.1, phone.2, station.1, station.2 and the program file
          NALTrain.exe, which goes into the package as seven parts. Then
          copies the setup program beside it as MEDIUM_DIR/setup. MEDIUM_DIR
          is created if needed. The package is written under a temporary
          name and renamed when complete, so a failed run leaves no partial
          package behind.
            --setup PATH  the setup program to copy (default: the "setup"
                          beside this naltep)
            --no-setup    write the package only

  list    Shows each entry of PACKAGE: its step in the installation, its entry
          number, the file it becomes and its size; for the seven parts also
          the payload size and the trailing bytes that are ignored. Then names
          what is wrong with the package. Bytes after the 17th entry are only
          a warning, since the setup program never reads them.

  verify  Checks that TARGET_DIR holds what PACKAGE installs: the ten files
          byte for byte, NALTrain.exe equal to the seven parts joined, and no
          part file (dat1 to dat7) left behind. Other files are ignored.

Exit status: 0 on success; 1 when a file is missing or unreadable, the
package would not install cleanly, or the installation differs; 2 on a usage
error.
)";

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

// One run of the program, talking to `out` and `err`.
class Command {
 public:
  Command(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  int Run(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
      if (arg == "--") break;
      if (arg == "--help" || arg == "-h") {
        out_ << kUsage;
        return kSuccess;
      }
    }
    if (args.empty()) return UsageError("no command given");

    const std::string& command = args[0];
    if (command != "pack" && command != "list" && command != "verify") {
      return UsageError("unknown command '" + command + "'");
    }

    std::vector<std::string> operands;
    std::optional<fs::path> setup;
    bool noSetup = false;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        operands.push_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (command == "pack" && arg == "--no-setup") {
        noSetup = true;
      } else if (command == "pack" && arg == "--setup") {
        if (i + 1 == args.size()) return UsageError("--setup needs a PATH");
        setup = args[++i];
      } else if (command == "pack" && arg.starts_with("--setup=")) {
        setup = arg.substr(std::string("--setup=").size());
      } else {
        return UsageError("unknown option '" + arg + "' for " + command);
      }
    }
    if (setup && noSetup) return UsageError("--setup and --no-setup exclude each other");
    if (setup && setup->empty()) return UsageError("--setup needs a PATH");

    const std::size_t wanted = command == "list" ? 1 : 2;
    if (operands.size() != wanted) {
      return UsageError(command + " takes " + (wanted == 1 ? "one argument" : "two arguments") +
                        ", not " + std::to_string(operands.size()));
    }
    if (command == "pack") return Pack(operands[0], operands[1], setup, noSetup);
    if (command == "list") return List(operands[0]);
    return Verify(operands[0], operands[1]);
  }

 private:
  int UsageError(const std::string& message) {
    err_ << "naltep: " << message << "\nTry 'naltep --help' for more information.\n";
    return kUsageError;
  }

  void Report(const std::string& message) { err_ << "naltep: " << message << '\n'; }

  // Says what is wrong with a package; true when it installs cleanly.
  bool ReportFindings(const fs::path& path, const naltep::PackageReport& report) {
    for (const naltep::Finding& finding : report.findings) {
      Report(path.string() + ": " + (finding.IsWarning() ? "warning: " : "") + finding.text);
    }
    if (report.InstallsCleanly()) return true;
    Report(path.string() + ": the setup program would not install this package cleanly");
    return false;
  }

  int List(const fs::path& package) {
    const naltep::PackageReport report = naltep::ReadPackage(package);
    if (!report.entries.empty()) {
      out_ << Row("step", "entry", "file", "size", "payload", "trailing") << '\n';
    }
    for (const naltep::EntryInfo& entry : report.entries) {
      const std::string step = std::to_string(entry.slot.step);
      const std::string number = std::to_string(entry.slot.number);
      if (!entry.lengthRead) {
        out_ << Row(step, number, entry.slot.name, "?") << "  length field cut short\n";
        continue;
      }
      const std::string size = std::to_string(entry.length);
      if (!entry.IsComplete()) {
        out_ << Row(step, number, entry.slot.name, size)
             << (entry.length < 0
                     ? "  negative"
                     : "  cut short: " + std::to_string(entry.dataPresent) + " bytes present")
             << '\n';
        continue;
      }
      if (entry.slot.part == 0) {
        out_ << Row(step, number, entry.slot.name, size) << '\n';
      } else if (entry.HasValidPayload()) {
        out_ << Row(step, number, entry.slot.name, size, std::to_string(*entry.payloadLength),
                    std::to_string(entry.TrailingBytes()))
             << '\n';
      } else {
        out_ << Row(step, number, entry.slot.name, size,
                    entry.payloadLength ? std::to_string(*entry.payloadLength) : "?", "?")
             << '\n';
      }
      if (entry.slot.part == naltep::kPartCount) {
        const auto programSize = report.ProgramFileSize();
        out_ << Row(std::to_string(naltep::kAssemblyStep), "-", naltep::kProgramFileName,
                    programSize ? std::to_string(*programSize) : "?")
             << "  joined from dat1 to dat7\n";
      }
    }
    if (!ReportFindings(package, report)) return kFailure;
    out_ << package.string() << ": " << report.entries.size() << " entries, " << report.fileSize
         << " bytes; the setup program installs it cleanly\n";
    return kSuccess;
  }

  int Verify(const fs::path& package, const fs::path& target) {
    const naltep::VerifyResult result = naltep::Verify(package, target);
    const bool packageClean = ReportFindings(package, result.package);
    for (const naltep::Difference& difference : result.differences) {
      Report(target.string() + ": " + difference.text);
    }
    if (!result.differences.empty()) {
      Report(target.string() + ": " + std::to_string(result.differences.size()) +
             (result.differences.size() == 1 ? " difference" : " differences") + " from " +
             package.string());
    }
    if (!packageClean || !result.differences.empty()) return kFailure;
    out_ << target.string() << ": holds exactly what " << package.string() << " installs\n";
    return kSuccess;
  }

  int Pack(const fs::path& source, const fs::path& medium, std::optional<fs::path> setup,
           bool noSetup) {
    if (!setup && !noSetup) {
      setup = naltep::SetupBesideThisProgram();
      std::error_code error;
      if (setup->empty() || !fs::is_regular_file(*setup, error)) {
        Report("no setup program beside naltep" +
               (setup->empty() ? std::string() : " (looked for " + setup->string() + ")") +
               "; give --setup PATH, or --no-setup to write the package only");
        return kFailure;
      }
    }
    const naltep::PackResult result = naltep::Pack({source, medium, setup});
    if (!result.ok()) {
      for (const std::string& error : result.errors) Report(error);
      Report("nothing written to " + medium.string());
      return kFailure;
    }
    out_ << "wrote " << (medium / naltep::kPackageFileName).string() << " (" << result.packageSize
         << " bytes)";
    if (setup) out_ << " and " << (medium / naltep::SetupFileName(*setup)).string();
    out_ << '\n';
    return kSuccess;
  }

  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace

namespace naltep {

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Command(out, err).Run(args);
}

}  // namespace naltep
