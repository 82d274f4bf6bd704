// The controls on the Qt widget set: Qt's own widgets where there is one,
// and the gauge painted here.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include "vcl/filectrl.h"
#include "vcl/gauge.h"
#include "vcl/qt/qtpeer.h"
#include "vcl/timer.h"

namespace vcl::qt {

namespace {

constexpr int kIndentRole = Qt::UserRole;

QIcon LineIcon(const QStyle& style, TLineIcon icon) {
  switch (icon) {
    case TLineIcon::kNone:
      return {};
    case TLineIcon::kDriveRemovable:
      return style.standardIcon(QStyle::SP_DriveFDIcon);
    case TLineIcon::kDriveFixed:
      return style.standardIcon(QStyle::SP_DriveHDIcon);
    case TLineIcon::kDriveCdRom:
      return style.standardIcon(QStyle::SP_DriveCDIcon);
    case TLineIcon::kDriveRemote:
      return style.standardIcon(QStyle::SP_DriveNetIcon);
    case TLineIcon::kFolderOpen:
      return style.standardIcon(QStyle::SP_DirOpenIcon);
    case TLineIcon::kFolderClosed:
      return style.standardIcon(QStyle::SP_DirClosedIcon);
  }
  return {};
}

class ButtonPeer : public Peer<ws::ControlPeer, QPushButton> {
 public:
  ButtonPeer(TButton& button, QWidget* parent) : Peer(new QPushButton(parent)) {
    widget()->setAutoDefault(false);
    widget()->setDefault(false);
    QObject::connect(widget(), &QPushButton::clicked, [&button] { button.Click(); });
  }
};

class LabelPeer : public Peer<ws::LabelPeer, QLabel> {
 public:
  explicit LabelPeer(QWidget* parent) : Peer(new QLabel(parent)) {
    widget()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    widget()->setMargin(0);
    widget()->setIndent(0);
    widget()->setTextFormat(Qt::PlainText);
  }
  void SetTransparent(bool transparent) override { widget()->setAutoFillBackground(!transparent); }
};

class EditPeer : public Peer<ws::EditPeer, QLineEdit> {
 public:
  explicit EditPeer(QWidget* parent) : Peer(new QLineEdit(parent)) {}
  std::string Text() const override { return widget()->text().toStdString(); }
  void SetReadOnly(bool readOnly) override { widget()->setReadOnly(readOnly); }
};

class GroupBoxPeer : public Peer<ws::ControlPeer, QGroupBox> {
 public:
  explicit GroupBoxPeer(QWidget* parent) : Peer(new QGroupBox(parent)) {}
  void SetText(const std::string& text) override { widget()->setTitle(ToQString(text)); }
};

// The gauge has no native control: a frame, the bar, and the percentage
// inverted against what lies beneath it.
class GaugeWidget : public QWidget {
 public:
  GaugeWidget(const TGauge& gauge, QWidget* parent) : QWidget(parent), gauge_(gauge) {}

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    const QRect interior = rect().adjusted(1, 1, -1, -1);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.fillRect(interior, Qt::white);

    const int barWidth = gauge_.BarWidth(interior.width());
    const QRect bar(interior.left(), interior.top(), barWidth, interior.height());
    painter.fillRect(bar, Qt::black);

    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const QString text = ToQString(gauge_.Text());
    // White where the text crosses the bar, black on the white interior.
    painter.setClipRect(bar);
    painter.setPen(Qt::white);
    painter.drawText(interior, Qt::AlignCenter, text);
    painter.setClipRect(interior.adjusted(barWidth, 0, 0, 0));
    painter.setPen(Qt::black);
    painter.drawText(interior, Qt::AlignCenter, text);
  }

 private:
  const TGauge& gauge_;
};

class GaugePeer : public Peer<ws::GaugePeer, GaugeWidget> {
 public:
  GaugePeer(TGauge& gauge, QWidget* parent) : Peer(new GaugeWidget(gauge, parent)) {}
  void Repaint() override { widget()->repaint(); }
};

class DriveComboBoxPeer : public Peer<ws::ListPeer, QComboBox> {
 public:
  DriveComboBoxPeer(TDriveComboBox& box, QWidget* parent) : Peer(new QComboBox(parent)) {
    widget()->setEditable(false);
    QObject::connect(widget(), &QComboBox::activated, [&box](int index) { box.LineChosen(index); });
  }
  void SetLines(const std::vector<TListLine>& lines) override {
    widget()->clear();
    for (const TListLine& line : lines) {
      widget()->addItem(LineIcon(*widget()->style(), line.icon), ToQString(line.text));
    }
  }
  void SetItemIndex(int index) override { widget()->setCurrentIndex(index); }
  int ItemIndex() const override { return widget()->currentIndex(); }
};

// Draws each line indented as the neutral list says and makes it as high
// as the text.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    indented.rect.setLeft(option.rect.left() + index.data(kIndentRole).toInt());
    QStyledItemDelegate::paint(painter, indented, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return {size.width() + index.data(kIndentRole).toInt(), option.fontMetrics.height()};
  }
};

class DirectoryListBoxPeer : public Peer<ws::ListPeer, QListWidget> {
 public:
  DirectoryListBoxPeer(TDirectoryListBox& list, QWidget* parent) : Peer(new QListWidget(parent)) {
    QListWidget* widget = this->widget();
    widget->setItemDelegate(new IndentDelegate(widget));
    widget->setSelectionMode(QAbstractItemView::SingleSelection);
    widget->setUniformItemSizes(true);
    QObject::connect(widget, &QListWidget::itemActivated, [&list, widget](QListWidgetItem* item) {
      list.LineOpened(widget->row(item));
    });
  }
  void SetLines(const std::vector<TListLine>& lines) override {
    widget()->clear();
    for (const TListLine& line : lines) {
      auto* item = new QListWidgetItem(LineIcon(*widget()->style(), line.icon),
                                       ToQString(line.text), widget());
      item->setData(kIndentRole, line.indent);
    }
  }
  void SetItemIndex(int index) override { widget()->setCurrentRow(index); }
  int ItemIndex() const override { return widget()->currentRow(); }
};

class TimerPeer : public ws::TimerPeer {
 public:
  explicit TimerPeer(TTimer& timer) {
    QObject::connect(&timer_, &QTimer::timeout, [&timer] { timer.Tick(); });
  }
  void Start(int milliseconds) override { timer_.start(milliseconds); }
  void Stop() override { timer_.stop(); }

 private:
  QTimer timer_;
};

}  // namespace
}  // namespace vcl::qt

namespace vcl::ws {

std::unique_ptr<ControlPeer> CreateButtonPeer(TButton& button, ControlPeer& parent) {
  return std::make_unique<qt::ButtonPeer>(button, qt::WidgetOf(parent));
}

std::unique_ptr<LabelPeer> CreateLabelPeer(TLabel& /*label*/, ControlPeer& parent) {
  return std::make_unique<qt::LabelPeer>(qt::WidgetOf(parent));
}

std::unique_ptr<EditPeer> CreateEditPeer(TEdit& /*edit*/, ControlPeer& parent) {
  return std::make_unique<qt::EditPeer>(qt::WidgetOf(parent));
}

std::unique_ptr<ControlPeer> CreateGroupBoxPeer(TGroupBox& /*box*/, ControlPeer& parent) {
  return std::make_unique<qt::GroupBoxPeer>(qt::WidgetOf(parent));
}

std::unique_ptr<GaugePeer> CreateGaugePeer(TGauge& gauge, ControlPeer& parent) {
  return std::make_unique<qt::GaugePeer>(gauge, qt::WidgetOf(parent));
}

std::unique_ptr<ListPeer> CreateDriveComboBoxPeer(TDriveComboBox& box, ControlPeer& parent) {
  return std::make_unique<qt::DriveComboBoxPeer>(box, qt::WidgetOf(parent));
}

std::unique_ptr<ListPeer> CreateDirectoryListBoxPeer(TDirectoryListBox& list, ControlPeer& parent) {
  return std::make_unique<qt::DirectoryListBoxPeer>(list, qt::WidgetOf(parent));
}

std::unique_ptr<TimerPeer> CreateTimerPeer(TTimer& timer) {
  return std::make_unique<qt::TimerPeer>(timer);
}

}  // namespace vcl::ws
