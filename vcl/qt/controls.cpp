// The controls on the Qt widget set: Qt's own widgets where there is one,
// and the gauge painted here.
#include <QAccessible>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include "vcl/filectrl.h"
#include "vcl/gauge.h"
#include "vcl/qt/peers.h"
#include "vcl/timer.h"

namespace vcl::qt {

namespace {

// LinesModel::data answers this role with a line's indent and IndentDelegate asks for it, so both
// must use the same number.
constexpr int kIndentRole = Qt::UserRole;

// Shared by the drive box and LinesModel. The switch has no default, so a compiler can warn of an
// enumerator without a case; the last return covers a value outside the enumeration.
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

// Draws each line indented as the neutral list says and makes it as high
// as the text.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    // Only the left edge moves, so the line gets narrower and still ends where it did: 0 to 199
    // with an indent of 16 becomes 16 to 199.
    indented.rect.setLeft(option.rect.left() + index.data(kIndentRole).toInt());
    QStyledItemDelegate::paint(painter, indented, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The width includes the indent that paint will take away again. The height is that of the
    // font alone, so an icon does not make a line taller.
    return {size.width() + index.data(kIndentRole).toInt(), option.fontMetrics.height()};
  }
};

}  // namespace

ButtonPeer::ButtonPeer(TButton& button, QWidget* parent) : Peer(new QPushButton(parent)) {
  // Turns off Qt's default button, by which Enter in a dialog can press a button that does not
  // have the focus. TForm::KeyDown clicks the focused button only.
  widget()->setAutoDefault(false);
  widget()->setDefault(false);
  // The handler holds a reference, so the TButton must live as long as its widget can emit clicks.
  QObject::connect(widget(), &QPushButton::clicked, [&button] { button.Click(); });
}

LabelPeer::LabelPeer(QWidget* parent) : Peer(new QLabel(parent)) {
  widget()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  widget()->setMargin(0);
  widget()->setIndent(0);
  // Keeps Qt from reading tags in a caption as markup.
  widget()->setTextFormat(Qt::PlainText);
}

void LabelPeer::SetTransparent(bool transparent) { widget()->setAutoFillBackground(!transparent); }

EditPeer::EditPeer(QWidget* parent) : Peer(new QLineEdit(parent)) {}

std::string EditPeer::Text() const { return widget()->text().toStdString(); }

void EditPeer::SetReadOnly(bool readOnly) { widget()->setReadOnly(readOnly); }

GroupBoxPeer::GroupBoxPeer(QWidget* parent) : Peer(new QGroupBox(parent)) {}

void GroupBoxPeer::SetText(const std::string& text) { widget()->setTitle(ToQString(text)); }

// The gauge paints every one of its pixels, so a repaint paints nothing
// of the window behind it.
GaugeWidget::GaugeWidget(const TGauge& gauge, QWidget* parent) : QWidget(parent), gauge_(gauge) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The frame is the black left around the white interior: two fills cost a
// fraction of drawing a rectangle with a pen.
void GaugeWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect interior = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(rect(), Qt::black);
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

namespace {

// How long a screen reader is given to ask about a change of the gauge.
constexpr int kReaderMilliseconds = 100;

}  // namespace

GaugePeer::GaugePeer(TGauge& gauge, QWidget* parent) : Peer(new GaugeWidget(gauge, parent)) {}

// repaint paints before it returns, where update would only queue the painting until events are
// processed.
void GaugePeer::Repaint() { widget()->repaint(); }

// A screen reader asks for the new value (and whatever else it needs) one
// question at a time, each after the last answer, and the run that moves
// the gauge answers only between its entries: without time for its
// questions, a reader would hear the value only once the run ends, when
// the gauge is gone. So while one listens, each change gives it a moment.
void GaugePeer::ValueChanged() {
  AnnounceValue(widget(), widget()->Gauge().Progress());
  if (QAccessible::isActive()) AnswerDesktopFor(kReaderMilliseconds);
}

DriveComboBoxPeer::DriveComboBoxPeer(TDriveComboBox& box, QWidget* parent)
    : Peer(new QComboBox(parent)) {
  widget()->setEditable(false);
  QComboBox* combo = widget();
  QObject::connect(combo, &QComboBox::activated, [&box, combo](int index) {
    // The list has closed; the window is painted without it and with the
    // line taken before the choice is acted on, so that the user sees it
    // at once however long the directory list then takes.
    combo->window()->repaint();
    box.LineChosen(index);
  });
  // The list of lines has the current line selected also while it is
  // closed: a reader takes the box's value, and a change of it, from there.
  QObject::connect(combo, &QComboBox::currentIndexChanged, [combo](int index) {
    combo->view()->selectionModel()->setCurrentIndex(combo->model()->index(index, 0),
                                                     QItemSelectionModel::ClearAndSelect);
  });
}

void DriveComboBoxPeer::SetLines(const std::vector<TListLine>& lines) {
  // Clearing also drops the current line, so SetItemIndex has to come after SetLines.
  widget()->clear();
  for (const TListLine& line : lines) {
    widget()->addItem(LineIcon(*widget()->style(), line.icon), ToQString(line.text));
    widget()->setItemData(widget()->count() - 1, ToQString(LineDescription(line)),
                          Qt::AccessibleDescriptionRole);
  }
}

void DriveComboBoxPeer::SetItemIndex(int index) { widget()->setCurrentIndex(index); }

int DriveComboBoxPeer::ItemIndex() const { return widget()->currentIndex(); }

void LinesModel::SetLines(const std::vector<TListLine>& lines) {
  beginResetModel();
  // The lines may change only between the begin and end of the reset, which tells the view to
  // discard its indexes; the current line goes with them and must be set again.
  lines_ = lines;
  endResetModel();
}

int LinesModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: only the invalid root index has rows, and a line has none below it.
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= lines_.size()) return {};
  const TListLine& line = lines_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(line.text);
    case Qt::DecorationRole: {
      const QStyle* style = QApplication::style();
      // The icons are built on first use and again when the application's style object changes,
      // not at each painting. They are indexed by the number of the TLineIcon, so icons_ needs a
      // place for every enumerator.
      if (style != iconStyle_) {
        iconStyle_ = style;
        for (std::size_t i = 0; i < icons_.size(); ++i) {
          icons_[i] = LineIcon(*style, static_cast<TLineIcon>(i));
        }
      }
      return icons_[static_cast<std::size_t>(line.icon)];
    }
    case kIndentRole:
      return line.indent;
    case Qt::AccessibleDescriptionRole:
      return ToQString(LineDescription(line));
    default:
      return {};
  }
}

void DirectoryView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (hasFocus()) {
    QListView::currentChanged(current, previous);
  } else {
    // All that Qt's list view does but the focus event.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): its own override is what is left out
    QAbstractItemView::currentChanged(current, previous);
  }
}

DirectoryListBoxPeer::DirectoryListBoxPeer(TDirectoryListBox& list, QWidget* parent)
    : Peer(new DirectoryView(parent)) {
  QListView* widget = this->widget();
  model_ = new LinesModel(widget);
  widget->setModel(model_);
  widget->setItemDelegate(new IndentDelegate(widget));
  widget->setSelectionMode(QAbstractItemView::SingleSelection);
  widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
  widget->setUniformItemSizes(true);
  QObject::connect(widget, &QListView::activated,
                   [&list](const QModelIndex& index) { list.LineOpened(index.row()); });
}

void DirectoryListBoxPeer::SetLines(const std::vector<TListLine>& lines) {
  model_->SetLines(lines);
}

void DirectoryListBoxPeer::SetItemIndex(int index) {
  widget()->setCurrentIndex(model_->index(index));
}

// The row of an invalid index is -1, which is the answer when no line is current.
int DirectoryListBoxPeer::ItemIndex() const { return widget()->currentIndex().row(); }

TimerPeer::TimerPeer(TTimer& timer) {
  QObject::connect(&timer_, &QTimer::timeout, [&timer] { timer.Tick(); });
}

// Starting a timer that is already running begins its interval anew.
void TimerPeer::Start(int milliseconds) { timer_.start(milliseconds); }

void TimerPeer::Stop() { timer_.stop(); }

}  // namespace vcl::qt
