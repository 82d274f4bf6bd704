/*
 * Fills the drive box and the directory list and moves the process's current directory as the user
 * chooses. A chosen drive goes from LineChosen to SetDrive, which has the linked list open that
 * drive; SetDirectory resolves and enters the path, rebuilds the lines, updates the label and
 * fires OnChange. Both classes store the new drive or directory only after it has been accepted,
 * so a refusal leaves the old state standing. The widget set's entry points work inside
 * RunHandler, which sends errors to the default display.
 */
#include "vcl/filectrl.h"

#include <algorithm>
#include <utility>

#include "rtl/errors.h"
#include "vcl/application.h"
#include "win/win.h"

namespace vcl {

namespace {

constexpr int kIndentPerLevel = 4;

// The drive letter of a Windows path ("C:\x" is 'C').
char DriveOf(const std::string& path) { return path.empty() ? 'C' : win::UpperLetter(path[0]); }

TLineIcon DriveIcon(win::DriveKind kind) {
  switch (kind) {
    case win::DriveKind::kRemovable:
      return TLineIcon::kDriveRemovable;
    case win::DriveKind::kCdRom:
      return TLineIcon::kDriveCdRom;
    case win::DriveKind::kRemote:
      return TLineIcon::kDriveRemote;
    case win::DriveKind::kFixed:
    case win::DriveKind::kRamDisk:
      break;
  }
  return TLineIcon::kDriveFixed;
}

// The levels of a Windows path: "C:", "NAL_TEP", ...
std::vector<std::string> PathLevels(const std::string& path) {
  std::vector<std::string> levels;
  std::size_t start = 0;
  // Empty pieces are dropped, so "C:\" gives just "C:": the second round starts at 3, the end of
  // the text, and finds nothing to add.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) levels.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return levels;
}

// Enters a directory as the process's current one; a directory that is
// not there is "path not found".
void EnterDirectory(const std::string& path) {
  if (win::SetCurrentDirectory(path)) return;
  // The code is read straight after the failed call, before another call can replace it. Codes
  // other than "file not found" pass through unchanged.
  const win::DWORD code = win::GetLastError();
  throw rtl::EInOutError(
      static_cast<int>(code == win::kErrorFileNotFound ? win::kErrorPathNotFound : code));
}

}  // namespace

std::string DriveText(const win::DriveInfo& drive) {
  const std::string letter = std::string(1, drive.letter) + ":";
  const std::string label = "[" + drive.volumeLabel + "]";
  switch (drive.kind) {
    case win::DriveKind::kRemovable:
      return LowerCase(letter);
    case win::DriveKind::kRemote:
      return LowerCase(letter + " " + (drive.networkName.empty() ? label : drive.networkName));
    case win::DriveKind::kFixed:
    case win::DriveKind::kCdRom:
    case win::DriveKind::kRamDisk:
      break;
  }
  // A fixed disk C labelled "DATA" reads "c: [data]"; without a label the brackets stay, as "c:
  // []".
  return LowerCase(letter + " " + label);
}

// For "C:\NAL_TEP" with a subdirectory "BIN" the lines are "C:\" at indent 0, "NAL_TEP" at 4 and
// "BIN" at 8.
std::vector<TListLine> DirectoryLines(const std::string& directory,
                                      std::vector<std::string> subdirectories) {
  const std::vector<std::string> levels = PathLevels(directory);
  std::vector<TListLine> lines;
  lines.reserve(levels.size() + subdirectories.size());
  for (std::size_t level = 0; level < levels.size(); ++level) {
    lines.push_back({level == 0 ? levels[0] + "\\" : levels[level],
                     kIndentPerLevel * static_cast<int>(level), TLineIcon::kFolderOpen});
  }
  for (std::string& name : subdirectories) {
    lines.push_back({std::move(name), kIndentPerLevel * static_cast<int>(levels.size()),
                     TLineIcon::kFolderClosed});
  }
  return lines;
}

std::vector<std::string> VisibleSubdirectories(const std::string& hostPath) {
  // Each name's key once, then one sort by the keys; names that differ in
  // case alone in the order of their bytes.
  std::vector<std::pair<std::string, std::string>> keyed;
  for (std::string& name : win::SubdirectoryNames(hostPath)) {
    // The key must be made first, since the next line moves the name away.
    std::string key = win::NameSortKey(name);
    keyed.emplace_back(std::move(key), std::move(name));
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
  return names;
}

TDriveComboBox::TDriveComboBox(TControl* parent) : TControl(parent) {
  auto peer = ws::CreateDriveComboBoxPeer(*this, parent->Peer());
  list_ = peer.get();
  Attach(std::move(peer));
  // lines_ and letters_ grow together, so a line's index also finds its drive letter.
  for (const win::DriveInfo& drive : win::ListDrives()) {
    lines_.push_back({DriveText(drive), 0, DriveIcon(drive.kind)});
    letters_.push_back(drive.letter);
  }
  list_->SetLines(lines_);
  drive_ = DriveOf(win::GetCurrentDirectory());
  SelectDrive(drive_);
}

int TDriveComboBox::ItemIndex() const { return list_->ItemIndex(); }

void TDriveComboBox::SelectDrive(char letter) {
  const auto found = std::find(letters_.begin(), letters_.end(), letter);
  // A letter without a line leaves the selection as it is.
  if (found != letters_.end()) list_->SetItemIndex(static_cast<int>(found - letters_.begin()));
}

void TDriveComboBox::SetDrive(char letter) {
  // drive_ is compared in upper case, so "d" and "D" count as the same drive.
  letter = win::UpperLetter(letter);
  if (letter == drive_) return;
  if (dirList_ != nullptr) {
    // This throws if the drive's directory cannot be entered, and drive_ then keeps its old value.
    dirList_->SetDirectory(std::string(1, letter) + ":");  // that drive's current directory
  } else if (!win::DriveReady(letter)) {
    throw rtl::EInOutError(static_cast<int>(win::GetLastError()));
  }
  // By now the list's OnChange has run, so its handler still sees the old drive.
  drive_ = letter;
  SelectDrive(letter);
}

void TDriveComboBox::LineChosen(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= letters_.size()) {
    // Covers the -1 of a list closed without a choice, and puts the highlight back on the current
    // drive.
    SelectDrive(drive_);
    return;
  }
  const char chosen = letters_[static_cast<std::size_t>(index)];
  RunHandler([&] {
    try {
      SetDrive(chosen);
    } catch (...) {
      // The box is set back before the error goes on, because RunHandler then waits in the message
      // window with the box still in view.
      SelectDrive(drive_);  // the box shows the drive that stays
      throw;
    }
  });
}

TDirectoryListBox::TDirectoryListBox(TControl* parent) : TControl(parent) {
  auto peer = ws::CreateDirectoryListBoxPeer(*this, parent->Peer());
  list_ = peer.get();
  Attach(std::move(peer));
  directory_ = win::GetCurrentDirectory();
  Rebuild();
}

int TDirectoryListBox::ItemIndex() const { return list_->ItemIndex(); }

void TDirectoryListBox::SetItemIndex(int index) { list_->SetItemIndex(index); }

void TDirectoryListBox::SetDirLabel(TLabel* label) {
  dirLabel_ = label;
  if (dirLabel_ != nullptr) dirLabel_->SetCaption(directory_);
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
  const auto full = win::FullWindowsPath(path);
  if (!full) throw rtl::EInOutError(static_cast<int>(win::kErrorPathNotFound));
  // The comparison uses the resolved path, so "C:" also counts as no change when it leads to the
  // directory already open.
  if (*full == directory_) return;
  // This comes before any field is changed, as it throws when the directory cannot be entered.
  EnterDirectory(*full);
  directory_ = *full;
  Rebuild();
  // The label is updated before OnChange, so a handler finds the list, label and directory in
  // agreement.
  if (dirLabel_ != nullptr) dirLabel_->SetCaption(directory_);
  DoEvent(OnChange);
}

std::string TDirectoryListBox::PathOfLine(int index) const {
  const std::vector<std::string> levels = PathLevels(directory_);
  if (index >= levels_) {
    // A root already ends in a backslash, and a second one must not be added.
    const bool endsInBackslash = !directory_.empty() && directory_.back() == '\\';
    return directory_ + (endsInBackslash ? "" : "\\") +
           lines_[static_cast<std::size_t>(index)].text;
  }
  // A level of the current path: the path up to that level.
  std::string path = levels[0] + "\\";
  for (int level = 1; level <= index; ++level) {
    // Level 1 takes no separator, because the root part already ends in one.
    path += (level > 1 ? "\\" : "") + levels[static_cast<std::size_t>(level)];
  }
  return path;
}

void TDirectoryListBox::LineOpened(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return;
  // PathOfLine returns a string of its own, so the path stays valid while Rebuild replaces lines_.
  RunHandler([&] { SetDirectory(PathOfLine(index)); });
}

void TDirectoryListBox::Rebuild() {
  // If the directory has no host path, the list shows the levels alone.
  const auto host = win::ToHostPath(directory_);
  lines_ =
      DirectoryLines(directory_, host ? VisibleSubdirectories(*host) : std::vector<std::string>{});
  // PathOfLine tells levels from subdirectories by this count, so it has to change together with
  // lines_.
  levels_ = static_cast<int>(PathLevels(directory_).size());
  list_->SetLines(lines_);
  // Highlights the last level, which is the open directory itself.
  list_->SetItemIndex(levels_ - 1);
}

}  // namespace vcl
