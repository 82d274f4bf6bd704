#include "vcl/form.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <algorithm>

#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/events.h"
#include "vcl/screen.h"

namespace vcl {

namespace {

// Our stored properties of one widget: its font's pixel height (scaled to
// the screen's density), its background and its text colour.
void ApplyStoredLook(QWidget* widget, int pixelsPerInch) {
  const QVariant fontHeight = widget->property("FontHeight");
  if (fontHeight.isValid()) {
    QFont font = widget->font();
    font.setPixelSize(MulDiv(fontHeight.toInt(), pixelsPerInch, kDesignPixelsPerInch));
    widget->setFont(font);
  }
  const QVariant color = widget->property("Color");
  if (color.isValid()) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color.value<QColor>());
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
  }
  const QVariant fontColor = widget->property("FontColor");
  if (fontColor.isValid()) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, fontColor.value<QColor>());
    palette.setColor(QPalette::Text, fontColor.value<QColor>());
    widget->setPalette(palette);
  }
}

QRect Scaled(const QRect& r, int numerator, int denominator) {
  return {MulDiv(r.x(), numerator, denominator), MulDiv(r.y(), numerator, denominator),
          MulDiv(r.width(), numerator, denominator), MulDiv(r.height(), numerator, denominator)};
}

// Every control of the definition: the direct children of the form and of
// its group boxes (never the inner parts of a composite widget).
void ScaleControls(QWidget* parent, int numerator, int denominator) {
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    child->setGeometry(Scaled(child->geometry(), numerator, denominator));
    if (qobject_cast<QGroupBox*>(child) != nullptr) ScaleControls(child, numerator, denominator);
  }
}

}  // namespace

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window) {}

TForm::~TForm() {
  if (Application != nullptr) Application->Forget(this);
}

void TForm::Loaded() {
  const int pixelsPerInch = Screen::PixelsPerInch();
  if (!property("Color").isValid()) {
    setProperty("Color", palette().color(QPalette::Button));  // the system's button face
  }
  ApplyStoredLook(this, pixelsPerInch);
  for (QWidget* widget : findChildren<QWidget*>()) ApplyStoredLook(widget, pixelsPerInch);

  if (pixelsPerInch != kDesignPixelsPerInch) {
    const int textHeight = QFontMetrics(font()).height();
    ScaleControls(this, textHeight, kDesignTextHeight);
    resize(MulDiv(width(), textHeight, kDesignTextHeight),
           MulDiv(height(), textHeight, kDesignTextHeight));
  }
  for (TLabel* label : findChildren<TLabel*>()) label->AdjustBounds();

  const QString borderStyle = property("BorderStyle").toString();
  Qt::WindowFlags flags = borderStyle == "bsDialog" ? Qt::Dialog : Qt::Window;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
  if (property("StayOnTop").toBool()) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  if (borderStyle == "bsSingle" || borderStyle == "bsDialog") setFixedSize(size());
}

void TForm::SetBounds(int left, int top, int width, int height) {
  const QSize frame = frameGeometry().size() - size();
  const QSize client(width - frame.width(), height - frame.height());
  if (minimumSize() == maximumSize()) {
    setFixedSize(client);
  } else {
    resize(client);
  }
  move(left, top);
}

void TForm::Show() {
  RunHandler([this] { emit OnShow(); });
  const bool first = !shownBefore_;
  shownBefore_ = true;
  if (first && property("Position").toString() == "poScreenCenter") {
    move((Screen::Width() - Width()) / 2, (Screen::Height() - Height()) / 2);
  }
  show();
  raise();
  activateWindow();
  if (first) FocusFirstControl();
}

void TForm::ShowModal() {
  setWindowModality(Qt::ApplicationModal);
  Show();
  QEventLoop loop;
  modalLoop_ = &loop;
  if (!Application->Terminated()) loop.exec();
  modalLoop_ = nullptr;
  DoClose();
  setWindowModality(Qt::NonModal);
}

void TForm::Close() {
  if (modalLoop_ != nullptr) {
    modalLoop_->exit();
    return;
  }
  DoClose();
}

void TForm::DoClose() {
  RunHandler([this] { emit OnClose(); });
  if (Application->MainForm() == this) {
    Application->Terminate();
  } else {
    hide();
  }
}

namespace {

// The controls of `parent` in tab order: ordered by their TabOrder, those
// without one after them in creation order; a group box's controls follow
// in its place.
void CollectTabOrder(QWidget* parent, QList<QWidget*>& order) {
  QList<QWidget*> children;
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) children << child;
  }
  std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
    const QVariant ta = a->property("TabOrder");
    const QVariant tb = b->property("TabOrder");
    if (!tb.isValid()) return ta.isValid();
    return ta.isValid() && ta.toInt() < tb.toInt();
  });
  for (QWidget* child : children) {
    if (qobject_cast<QGroupBox*>(child) != nullptr) {
      CollectTabOrder(child, order);
    } else if ((child->focusPolicy() & Qt::TabFocus) != 0) {
      order << child;
    }
  }
}

}  // namespace

QList<QWidget*> TForm::FocusableControls() {
  QList<QWidget*> order;
  CollectTabOrder(this, order);
  order.removeIf([this](QWidget* w) { return !w->isVisibleTo(this) || !w->isEnabled(); });
  return order;
}

void TForm::FocusFirstControl() {
  const QList<QWidget*> controls = FocusableControls();
  if (!controls.isEmpty()) controls.first()->setFocus(Qt::TabFocusReason);
}

bool TForm::focusNextPrevChild(bool next) {
  const QList<QWidget*> controls = FocusableControls();
  if (controls.isEmpty()) return false;
  const qsizetype count = controls.size();
  qsizetype index = controls.indexOf(focusWidget());
  if (index < 0) {
    index = next ? 0 : count - 1;
  } else {
    index = (index + (next ? 1 : count - 1)) % count;
  }
  controls[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void TForm::closeEvent(QCloseEvent* event) {
  // The close box closes the way the program's own Close does.
  event->ignore();
  Close();
}

void TForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    for (TButton* button : findChildren<TButton*>()) {
      if (button->Cancel() && button->isVisible() && button->isEnabled()) {
        button->click();
        return;
      }
    }
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vcl
