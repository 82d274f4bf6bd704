#include "tools/medium.h"

#include <algorithm>
#include <cctype>

#include "tools/package.h"
#include "tools/platform.h"

namespace naltep {
namespace {

using platform::JoinPath;

// Marks a Linux setup program laid out with what it carries
// (scripts/bundle-setup).
constexpr const char* kBundleMark = "qt.conf";

bool IsFile(const std::string& path) {
  const auto status = platform::Status(path);
  return status && status->kind == platform::FileKind::kFile;
}

}  // namespace

ProgramKind KindOf(const std::string& program) {
  std::string name = platform::FileName(program);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.ends_with(".exe") ? ProgramKind::kWindows : ProgramKind::kLinux;
}

const char* KindName(ProgramKind kind) {
  return kind == ProgramKind::kWindows ? "Windows" : "Linux";
}

std::vector<std::string> LookupPaths(ProgramKind kind, const std::string& naltepDir) {
  if (kind == ProgramKind::kWindows) {
    return {JoinPath(naltepDir, kWindowsSetupName),
            JoinPath(JoinPath(JoinPath(naltepDir, ".."), "build-win32"), kWindowsSetupName)};
  }
  return {JoinPath(JoinPath(naltepDir, "bundle"), kLinuxSetupName),
          JoinPath(naltepDir, kLinuxSetupName)};
}

std::optional<std::string> LookUp(ProgramKind kind, const std::string& naltepDir) {
  for (const std::string& path : LookupPaths(kind, naltepDir)) {
    if (IsFile(path)) return path;
  }
  return std::nullopt;
}

std::string WindowsAutorun(const std::string& setupName) {
  return "[autorun]\r\nopen=" + setupName + "\r\nicon=" + setupName + "\r\n";
}

// The desktop runs it only after asking the user; it starts the program
// from the folder the script lies in, the medium's root, wherever that is
// mounted.
std::string LinuxAutorun(const std::string& setupName) {
  return "#!/bin/sh\n"
         "# Starts the setup program from this disc.\n"
         "cd \"$(dirname \"$0\")\" || exit 1\n"
         "exec ./" +
         setupName + "\n";
}

std::vector<MediumFile> MediumFiles(const Programs& programs) {
  std::vector<MediumFile> files;
  if (programs.windowsProgram) {
    const std::string name = SetupFileName(*programs.windowsProgram);
    files.push_back({name, *programs.windowsProgram, "", true});
    files.push_back({kAutorunFileName, "", WindowsAutorun(name), false});
  }
  if (programs.linuxProgram) {
    const std::string& program = *programs.linuxProgram;
    const std::string name = SetupFileName(program);
    files.push_back({name, program, "", true});
    // A laid-out program's folder goes along as it is, whatever it holds.
    const std::string folder = platform::ParentPath(program);
    const std::string dir = folder.empty() ? "." : folder;
    if (IsFile(JoinPath(dir, kBundleMark))) {
      std::vector<std::string> names = platform::FolderNames(dir);
      std::sort(names.begin(), names.end());
      for (const std::string& entry : names) {
        if (entry != platform::FileName(program))
          files.push_back({entry, JoinPath(dir, entry), "", false});
      }
    }
    files.push_back({kLinuxAutorunFileName, "", LinuxAutorun(name), true});
  }
  return files;
}

}  // namespace naltep
