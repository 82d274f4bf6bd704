// What only the POSIX stand-in has: the drive table that maps drive letters
// onto host directories, and the table that turns errno values into Windows
// error codes. On Windows the drives are the system's and the codes its own.
//
// The table: the environment variable NALTEP_DRIVES when it is set
// ("C=/some/dir;D=/media/cdrom;Z=/"); else the drives of the Wine prefix
// ($WINEPREFIX, else ~/.wine), whose dosdevices/x: links name drive X's
// folder, so that the files land where Wine's programs find them; else C:
// is the user's home directory and Z: is "/".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win/win.h"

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

// The one errno table. `hostPath` is the path the failed call worked on; for
// ENOENT it tells a missing file (2) from a missing folder on the way (3).
DWORD ErrorFromErrno(int errnoValue, const std::string& hostPath = {});

}  // namespace win
