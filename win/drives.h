// Drives and Windows paths: how a path is made absolute, how Windows paths
// and host paths map onto each other, and the drives that a drive box lists.
// On Windows a host path is the Windows path itself and the drives are the
// system's; the stand-in takes both from its drive table (win/posix/stand_in.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace win {

// A drive letter in upper case ('c' is 'C'); any other character as it is.
inline char UpperLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A Windows path made absolute and normalised: drive letter upper case,
// backslashes, "." and ".." resolved, no trailing backslash except after the
// root ("C:\"). Relative forms ("dat1", "\x", "C:x", "C:") are resolved
// against the current drive and the drives' current directories.
// Nothing for a malformed path, or on the stand-in for a drive that is not
// in the table.
std::optional<std::string> FullWindowsPath(const std::string& path);

// The host path of a Windows path (through FullWindowsPath); nothing when
// the drive is not in the table.
std::optional<std::string> ToHostPath(const std::string& path);

// The Windows path of an absolute host path: the drive whose host directory
// is the longest prefix of it, then the rest with backslashes. Nothing when
// no drive holds it.
std::optional<std::string> ToWindowsPath(const std::string& hostPath);

// Per-drive current directory ("C:\" until changed). Empty for a letter
// that is not in the table.
std::string DriveCurrentDirectory(char letter);

enum class DriveKind { kRemovable, kFixed, kCdRom, kRemote, kRamDisk };

struct DriveInfo {
  char letter;  // upper case
  DriveKind kind;
  std::string volumeLabel;  // as stored; empty when none
  std::string networkName;  // share name of a network drive, else empty
  bool ready;               // false when the host directory does not exist
};

// The drives in letter order, with kind and label: the system's drives on
// Windows; on the stand-in the drives of the table, kind and label taken
// from the mounted file system that holds each drive's host directory.
std::vector<DriveInfo> ListDrives();

// Whether a drive is ready; when not, GetLastError() is 21 (3 for a letter
// that is no drive).
bool DriveReady(char letter);

// The names of the folders in the host folder `hostPath` (following links)
// that the user is meant to see, in the order the system gives them; none
// when it cannot be read. Left out: "." and "..", and hidden and system
// folders: on Windows those with the hidden or system attribute
// ("System Volume Information", "$RECYCLE.BIN"), on the stand-in those
// whose names start with ".".
std::vector<std::string> SubdirectoryNames(const std::string& hostPath);

// The key by which the system sorts a name for a German user: without
// regard to case, umlauts beside their base letters ("Anwendungen",
// "Übungen", "zeta"). Keys compare as byte strings (std::string's order);
// names that differ in case alone have equal keys. Made once per name, so
// that a sort compares bytes instead of asking the system per comparison.
std::string NameSortKey(const std::string& name);

}  // namespace win
