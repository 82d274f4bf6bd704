// The drive box and the directory list, which work as a pair: choosing a
// drive in the box moves the list to that drive's current directory.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>

class QLabel;

namespace vcl {

class TDirectoryListBox;

// A drop-down list of the drives, one line per drive in letter order, each
// with an icon for its kind: "a:" for a removable drive, "c: [label]" for a
// fixed disk, CD drive or RAM disk, "x: \\server\share" for a network drive;
// all in lower case. It starts on the drive of the process's current
// directory.
class TDriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TDriveComboBox(QWidget* parent = nullptr);

  char Drive() const { return drive_; }
  // Switches to another drive, and its directory list to that drive's
  // current directory. The same drive again changes nothing. A drive that
  // is not ready raises EInOutError and leaves everything as it was.
  void SetDrive(char letter);

  void SetDirList(TDirectoryListBox* list) { dirList_ = list; }

 private:
  void ReadDrives();
  void SelectDrive(char letter);

  char drive_ = 'C';
  TDirectoryListBox* dirList_ = nullptr;
};

// The current directory, one line for each level of its path from the
// drive's root, followed by its subdirectories (sorted without regard to
// case, hidden ones left out), each level indented 4 px further. A click or
// the arrow keys move the highlight; a double click or Enter opens the
// highlighted directory.
class TDirectoryListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  // Full Windows path of the current directory ("C:\", "C:\NAL_TEP").
  const QString& Directory() const { return directory_; }

  // Opens a directory: it becomes the process's current directory, its
  // path goes into the linked label, and OnChange follows. Opening the
  // current directory announces nothing. A directory that cannot be
  // entered raises EInOutError (3 when it does not exist, 21 when its drive
  // is not ready) and leaves everything as it was.
  void SetDirectory(const QString& path);

  // The label that shows the current directory; it receives it at once.
  void SetDirLabel(QLabel* label);

 signals:
  void OnChange();

 private:
  // Where each line leads: the path of a level, or of a subdirectory.
  QString PathOfLine(int row) const;
  void Rebuild();
  void OpenLine(QListWidgetItem* item);

  QString directory_;
  int levels_ = 0;  // lines before the subdirectories
  QLabel* dirLabel_ = nullptr;
};

}  // namespace vcl
