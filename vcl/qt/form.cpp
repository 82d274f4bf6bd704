// Forms on the Qt widget set: a top-level QWidget that hands its keys, its
// Tab presses, its close box and its activation (gained and lost) to the
// neutral form.
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>

#include "vcl/form.h"
#include "vcl/qt/frame.h"
#include "vcl/qt/peers.h"

namespace vcl::qt {

FormWidget::FormWidget(TForm& form, QWidget* owner) : QWidget(owner, Qt::Window), form_(form) {}

void FormWidget::closeEvent(QCloseEvent* event) {
  // The close box closes the way the program's own Close does.
  event->ignore();
  form_.CloseBoxClicked();
}

// The window has no minimise box, yet a window manager may minimise it
// all the same (openbox offers that on every window, whatever the hints
// say); with no taskbar to bring it back from, it comes back at once.
// Activation goes to the neutral form, which keeps the focus.
void FormWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && isMinimized()) BringBack(this);
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    form_.Activated();
  } else {
    form_.Deactivated();
  }
}

// Keys that the focused control left alone arrive here.
void FormWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (form_.KeyDown(TKey::kEnter)) return;
      break;
    case Qt::Key_Escape:
      if (form_.KeyDown(TKey::kEscape)) return;
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

// Tab and Shift+Tab in any of the form's controls.
bool FormWidget::focusNextPrevChild(bool next) {
  return form_.KeyDown(next ? TKey::kTab : TKey::kShiftTab);
}

FormPeer::FormPeer(TForm& form, QWidget* owner) : Peer(new FormWidget(form, owner)), owner_(owner) {
  widget()->setAutoFillBackground(true);
}

void FormPeer::SetBounds(const TRect& r) {
  if (fixedSize_) {
    widget()->setFixedSize(r.Width, r.Height);
  } else {
    widget()->resize(r.Width, r.Height);
  }
}

void FormPeer::SetText(const std::string& text) { widget()->setWindowTitle(ToQString(text)); }

// The frame as the window manager will draw it, known before the window
// is first shown, so that outer sizes and places hold from the start.
TRect FormPeer::FrameBounds() const {
  const QMargins frame = FrameMargins(widget());
  const QRect outer = widget()->geometry().marginsAdded(frame).translated(-WorkArea().topLeft());
  return {outer.x(), outer.y(), outer.width(), outer.height()};
}

TSize FormPeer::FrameExtra() const {
  const QMargins frame = FrameMargins(widget());
  return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

void FormPeer::Move(int left, int top) { MoveFrame(widget(), left, top); }

void FormPeer::SetBorder(bool fixedSize, bool dialogFrame, bool stayOnTop) {
  fixedSize_ = fixedSize;
  // A window with an owner is a dialog to Qt, which then names the owner
  // to the window manager (WM_TRANSIENT_FOR) before the window is first
  // shown. Named only once it is shown, the owner comes too late for some
  // window managers (xfwm4): they keep the window below the owner's layer,
  // and a click on another window of the program lifts that above it.
  Qt::WindowFlags flags = dialogFrame || owner_ != nullptr ? Qt::Dialog : Qt::Window;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
  if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
  widget()->setWindowFlags(flags);
}

void FormPeer::Show() {
  ShowWindow(widget());
  widget()->raise();
  widget()->activateWindow();
}

void FormPeer::Hide() {
  const bool wasActive = widget()->isActiveWindow();
  widget()->hide();
  // As on Windows, the owner of an active window that goes is active next.
  if (wasActive && owner_ != nullptr && owner_->isVisible()) owner_->activateWindow();
}

void FormPeer::SetModal(bool modal) {
  widget()->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  KeepInSight(widget(), modal);
}

}  // namespace vcl::qt
