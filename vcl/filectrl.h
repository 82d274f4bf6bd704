// The drive box and the directory list, which work as a pair: choosing a
// drive in the box moves the list to that drive's current directory.
#pragma once

#include <string>
#include <vector>

#include "vcl/controls.h"
#include "win/drives.h"

namespace vcl {

class TDirectoryListBox;

// A drop-down list of the drives, one line per drive in letter order, each
// with an icon for its kind. It starts on the drive of the process's
// current directory.
class TDriveComboBox : public TControl {
 public:
  explicit TDriveComboBox(TControl* parent);

  char Drive() const { return drive_; }
  // Switches to another drive, and its directory list to that drive's
  // current directory. The same drive again changes nothing. A drive that
  // is not ready raises EInOutError and leaves everything as it was.
  void SetDrive(char letter);

  void SetDirList(TDirectoryListBox* list) { dirList_ = list; }

  const std::vector<TListLine>& Lines() const { return lines_; }
  // The line shown in the box.
  int ItemIndex() const;
  bool TabStop() const override { return true; }

  // Widget-set entry point: the user chose a line, or closed the open list
  // without choosing one (-1), which leaves the box showing its drive. An
  // error goes to the default error display, and the box shows the drive
  // that stays.
  void LineChosen(int index);

 private:
  void SelectDrive(char letter);

  ws::ListPeer* list_;
  std::vector<TListLine> lines_;
  std::vector<char> letters_;
  char drive_ = 'C';
  TDirectoryListBox* dirList_ = nullptr;
};

// The current directory, one line for each level of its path from the
// drive's root, followed by its subdirectories. A click or the arrow keys
// move the highlight (the widget set does that); a double click or Enter
// opens the highlighted directory.
class TDirectoryListBox : public TControl {
 public:
  explicit TDirectoryListBox(TControl* parent);

  // Full Windows path of the current directory ("C:\", "C:\NAL_TEP").
  const std::string& Directory() const { return directory_; }

  // Opens a directory: it becomes the process's current directory, its
  // path goes into the linked label, and OnChange follows. Opening the
  // current directory announces nothing. A directory that cannot be
  // entered raises EInOutError (3 when it does not exist, 21 when its drive
  // is not ready) and leaves everything as it was.
  void SetDirectory(const std::string& path);

  // The label that shows the current directory; it receives it at once.
  void SetDirLabel(TLabel* label);

  const std::vector<TListLine>& Lines() const { return lines_; }
  // The highlighted line.
  int ItemIndex() const;
  void SetItemIndex(int index);
  bool TabStop() const override { return true; }

  TNotifyEvent OnChange;

  // Widget-set entry point: the user opened a line (double click, Enter).
  void LineOpened(int index);

 private:
  // Where each line leads: the path of a level, or of a subdirectory.
  std::string PathOfLine(int index) const;
  void Rebuild();

  ws::ListPeer* list_;
  std::string directory_;
  std::vector<TListLine> lines_;
  int levels_ = 0;  // lines before the subdirectories
  TLabel* dirLabel_ = nullptr;
};

// What the drive box shows for a drive: "a:" for a removable drive,
// "c: [label]" for a fixed disk, CD drive or RAM disk, "x: \\server\share"
// for a network drive (its bracketed label when the share is not known);
// all in lower case.
std::string DriveText(const win::DriveInfo& drive);

// The lines of the directory list for a directory and its subdirectories
// (as they are to be shown): one per level of the path, each indented
// 4 px further, the root reading "C:\"; then the subdirectories at the
// next level.
std::vector<TListLine> DirectoryLines(const std::string& directory,
                                      std::vector<std::string> subdirectories);

// The subdirectories of a host folder that the user is meant to see (hidden
// and system folders left out, see win::SubdirectoryNames), sorted without
// regard to case.
std::vector<std::string> VisibleSubdirectories(const std::string& hostPath);

}  // namespace vcl
