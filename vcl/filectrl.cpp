#include "vcl/filectrl.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include "rtl/errors.h"
#include "vcl/events.h"
#include "win/drives.h"
#include "win/win.h"

namespace vcl {

namespace {

constexpr int kLevelRole = Qt::UserRole;
constexpr int kIndentPerLevel = 4;

// The drive letter of a Windows path ("C:\x" is 'C').
char DriveOf(const QString& path) { return path.isEmpty() ? 'C' : path.at(0).toUpper().toLatin1(); }

QString DriveText(const win::DriveInfo& drive) {
  const QString letter = QString(QChar(drive.letter)) + ":";
  const QString label = "[" + QString::fromStdString(drive.volumeLabel) + "]";
  switch (drive.kind) {
    case win::DriveKind::kRemovable:
      return letter.toLower();
    case win::DriveKind::kRemote: {
      const QString name = QString::fromStdString(drive.networkName);
      return (letter + " " + (name.isEmpty() ? label : name)).toLower();
    }
    case win::DriveKind::kFixed:
    case win::DriveKind::kCdRom:
    case win::DriveKind::kRamDisk:
      break;
  }
  return (letter + " " + label).toLower();
}

QStyle::StandardPixmap DriveIcon(win::DriveKind kind) {
  switch (kind) {
    case win::DriveKind::kRemovable:
      return QStyle::SP_DriveFDIcon;
    case win::DriveKind::kCdRom:
      return QStyle::SP_DriveCDIcon;
    case win::DriveKind::kRemote:
      return QStyle::SP_DriveNetIcon;
    case win::DriveKind::kFixed:
    case win::DriveKind::kRamDisk:
      break;
  }
  return QStyle::SP_DriveHDIcon;
}

// Draws each line indented by its level and makes it as high as the text.
class LevelDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    indented.rect.setLeft(option.rect.left() + kIndentPerLevel * index.data(kLevelRole).toInt());
    QStyledItemDelegate::paint(painter, indented, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return {size.width() + kIndentPerLevel * index.data(kLevelRole).toInt(),
            option.fontMetrics.height()};
  }
};

// Enters a directory as the process's current one; a directory that is
// not there is "path not found".
void EnterDirectory(const QString& path) {
  if (win::SetCurrentDirectory(path.toStdString())) return;
  const win::DWORD code = win::GetLastError();
  throw rtl::EInOutError(
      static_cast<int>(code == win::kErrorFileNotFound ? win::kErrorPathNotFound : code));
}

}  // namespace

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  ReadDrives();
  connect(this, &QComboBox::activated, this, [this](int index) {
    const char chosen = static_cast<char>(itemData(index).toInt());
    RunHandler([&] {
      try {
        SetDrive(chosen);
      } catch (...) {
        SelectDrive(drive_);  // the box shows the drive that stays
        throw;
      }
    });
  });
}

void TDriveComboBox::ReadDrives() {
  clear();
  for (const win::DriveInfo& drive : win::ListDrives()) {
    addItem(style()->standardIcon(DriveIcon(drive.kind)), DriveText(drive), drive.letter);
  }
  drive_ = DriveOf(QString::fromStdString(win::GetCurrentDirectory()));
  SelectDrive(drive_);
}

void TDriveComboBox::SelectDrive(char letter) {
  const int index = findData(static_cast<int>(letter));
  if (index >= 0) setCurrentIndex(index);
}

void TDriveComboBox::SetDrive(char letter) {
  letter = static_cast<char>(QChar(letter).toUpper().toLatin1());
  if (letter == drive_) return;
  if (dirList_ != nullptr) {
    dirList_->SetDirectory(QString(QChar(letter)) + ":");  // that drive's current directory
  } else if (!win::DriveReady(letter)) {
    throw rtl::EInOutError(static_cast<int>(win::GetLastError()));
  }
  drive_ = letter;
  SelectDrive(letter);
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new LevelDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  directory_ = QString::fromStdString(win::GetCurrentDirectory());
  Rebuild();
  connect(this, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { RunHandler([&] { OpenLine(item); }); });
}

void TDirectoryListBox::SetDirLabel(QLabel* label) {
  dirLabel_ = label;
  if (dirLabel_ != nullptr) dirLabel_->setText(directory_);
}

void TDirectoryListBox::SetDirectory(const QString& path) {
  const auto full = win::FullWindowsPath(path.toStdString());
  if (!full) throw rtl::EInOutError(static_cast<int>(win::kErrorPathNotFound));
  const QString target = QString::fromStdString(*full);
  if (target == directory_) return;
  EnterDirectory(target);
  directory_ = target;
  Rebuild();
  if (dirLabel_ != nullptr) dirLabel_->setText(directory_);
  emit OnChange();
}

QString TDirectoryListBox::PathOfLine(int row) const {
  if (row >= levels_) {
    return (directory_.endsWith('\\') ? directory_ : directory_ + '\\') + item(row)->text();
  }
  // A level of the current path: the path up to that level.
  QStringList parts = directory_.split('\\', Qt::SkipEmptyParts);
  parts = parts.mid(0, row + 1);
  return row == 0 ? parts.first() + "\\" : parts.join('\\');
}

void TDirectoryListBox::OpenLine(QListWidgetItem* item) { SetDirectory(PathOfLine(row(item))); }

void TDirectoryListBox::Rebuild() {
  clear();
  const QStringList parts = directory_.split('\\', Qt::SkipEmptyParts);
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

  for (int level = 0; level < parts.size(); ++level) {
    auto* line = new QListWidgetItem(open, level == 0 ? parts[0] + "\\" : parts[level], this);
    line->setData(kLevelRole, level);
  }
  levels_ = static_cast<int>(parts.size());
  setCurrentRow(levels_ - 1);

  const auto host = win::ToHostPath(directory_.toStdString());
  if (!host) return;
  // Without QDir::Hidden, names that start with a dot are left out.
  const QStringList names =
      QDir(QString::fromStdString(*host))
          .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) {
    auto* line = new QListWidgetItem(closed, name, this);
    line->setData(kLevelRole, levels_);
  }
}

}  // namespace vcl
