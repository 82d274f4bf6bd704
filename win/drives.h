// The drive table: which host directory stands for which drive letter, how
// Windows paths and host paths map onto each other, and the drives that a
// drive box lists.
//
// Default table: C: is the user's home directory, Z: is "/". When the
// environment variable NALTEP_DRIVES is set it replaces the table:
// "C=/some/dir;D=/media/cdrom;Z=/".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace win {

struct DriveMapping {
  char letter;           // upper case, 'A' to 'Z'
  std::string hostRoot;  // absolute host directory, no trailing slash except "/"
};

// The table in use; read from the environment on first use.
const std::vector<DriveMapping>& DriveTable();

// Replaces the table (tests, and a re-read after NALTEP_DRIVES changed).
// Resets every drive's current directory as at start.
void SetDriveTable(std::vector<DriveMapping> table);
void ReloadDriveTableFromEnvironment();

// Parses "C=/dir;Z=/". Returns nothing on a malformed entry.
std::optional<std::vector<DriveMapping>> ParseDriveTable(const std::string& text);

// A Windows path made absolute and normalised: drive letter upper case,
// backslashes, "." and ".." resolved, no trailing backslash except after the
// root ("C:\"). Relative forms ("dat1", "\x", "C:x", "C:") are resolved
// against the current drive and the drives' current directories.
// Nothing for a drive that is not in the table or a malformed path.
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

// The drives of the table, in letter order, with kind and label taken from
// the mounted file system that holds each drive's host directory.
std::vector<DriveInfo> ListDrives();

// Whether a drive is ready; when not, GetLastError() is 21 (3 for a letter
// that is not in the table).
bool DriveReady(char letter);

}  // namespace win
