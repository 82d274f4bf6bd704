// What a medium carries beside the package: the setup program for Windows
// ("setup.exe") with the "autorun.inf" that Windows starts it by, and the
// setup program for Linux ("setup") with what it carries and the
// "autorun.sh" that a Linux desktop offers to run when the disc is mounted.
// Both programs find the one package beside them. The same list serves a
// medium folder (package.h's Pack) and a disc image (iso.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace naltep {

inline constexpr const char* kWindowsSetupName = "setup.exe";
inline constexpr const char* kLinuxSetupName = "setup";
inline constexpr const char* kAutorunFileName = "autorun.inf";
inline constexpr const char* kLinuxAutorunFileName = "autorun.sh";

enum class ProgramKind { kWindows, kLinux };

// A program's kind by its name: Windows when it ends in ".exe" (in any
// case), else Linux.
ProgramKind KindOf(const std::string& program);
const char* KindName(ProgramKind kind);  // "Windows", "Linux"

// The setup programs of one medium; either may be missing.
struct Programs {
  std::optional<std::string> windowsProgram;
  std::optional<std::string> linuxProgram;
  bool Empty() const { return !windowsProgram && !linuxProgram; }
};

// Where pack looks for a program of `kind` that it is not given, in this
// order, for the naltep whose folder is `naltepDir`: beside it
// (setup.exe; bundle/setup, then setup), then, for Windows, where the
// build lays it out (../build-win32/setup.exe).
std::vector<std::string> LookupPaths(ProgramKind kind, const std::string& naltepDir);

// The first of LookupPaths that is a file; nothing when none is.
std::optional<std::string> LookUp(ProgramKind kind, const std::string& naltepDir);

// A file or folder of the medium beside the package, in the medium's root.
struct MediumFile {
  std::string name;   // its name on the medium
  std::string from;   // the host file or folder it copies; empty for `bytes`
  std::string bytes;  // the content of a file that pack writes itself
  bool executable = false;
};

// What the programs bring onto the medium: each program under its name on
// the medium ("setup" with the program's extension); for the Windows
// program the autorun.inf that starts it and shows its icon; for the Linux
// program the autorun.sh that starts it from the medium's own folder and,
// where the program is laid out with what it carries (a "qt.conf" beside
// it), everything else in its folder. Folders are given whole; their
// content is read when the medium is written.
std::vector<MediumFile> MediumFiles(const Programs& programs);

// The autorun files' content.
std::string WindowsAutorun(const std::string& setupName);
std::string LinuxAutorun(const std::string& setupName);

}  // namespace naltep
