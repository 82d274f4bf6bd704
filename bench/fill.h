// What the fill benchmark (fill.cpp) needs of a widget set: the user's
// choice of a line in the drive box, the wait for a control's painting, and
// the floor, a bare list of the same widget set filled at once.
#pragma once

#include <string>

#include "vcl/filectrl.h"

namespace fillbench {

// Where the folders lie: the drive letter and the Windows path of the
// folder that holds them, and its host path; and the host path of C:'s
// root, where the list goes back between the timed runs.
struct Folders {
  char letter;
  std::string windowsRoot;
  std::string hostRoot;
  std::string homeHost;
};

// Makes the folder `hostRoot` reachable on a drive other than C:, with C:
// the current drive.
Folders PrepareDrives(const std::string& hostRoot);

// Makes `windowsPath` the current directory of its drive, which the
// directory list moves to when that drive is chosen; C: stays current.
void SetDriveDirectory(const std::string& windowsPath);

// Opens the drive box's list with the line `index` highlighted, and waits
// until it is painted.
void OpenList(vcl::TDriveComboBox& box, int index);

// Presses Enter in the open list, as the user takes the highlighted line;
// returns when the choice has been handled.
void TakeLine(vcl::TDriveComboBox& box);

// Handles messages until `control` has been painted since the last call.
void WaitUntilPainted(vcl::TControl& control);

// The floor: a bare list control of the widget set in a window of its own,
// filled with the names of a folder's subfolders, sorted once by their
// collation keys, in one go with painting held, then painted once.
class Floor {
 public:
  Floor();
  ~Floor();
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  // Fills the list from the host folder and waits until it is painted;
  // returns the number of lines.
  int Fill(const std::string& hostFolder);

 private:
  struct Window;
  Window* window_;
};

}  // namespace fillbench
