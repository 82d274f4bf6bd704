// Forms on the Qt widget set: a top-level QWidget that hands its keys, its
// Tab presses and its close box to the neutral form.
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>

#include "vcl/form.h"
#include "vcl/qt/frame.h"
#include "vcl/qt/qtpeer.h"

namespace vcl::qt {

namespace {

class FormWidget : public QWidget {
 public:
  FormWidget(TForm& form, QWidget* owner) : QWidget(owner, Qt::Window), form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The close box closes the way the program's own Close does.
    event->ignore();
    form_.CloseBoxClicked();
  }

  // The window has no minimise box, yet a window manager may minimise it
  // all the same (openbox offers that on every window, whatever the hints
  // say); with no taskbar to bring it back from, it comes back at once.
  // Activation goes to the neutral form, which keeps the focus.
  void changeEvent(QEvent* event) override {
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
  void keyPressEvent(QKeyEvent* event) override {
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
  bool focusNextPrevChild(bool next) override {
    return form_.KeyDown(next ? TKey::kTab : TKey::kShiftTab);
  }

 private:
  TForm& form_;
};

class FormPeer : public Peer<ws::FormPeer, FormWidget> {
 public:
  FormPeer(TForm& form, QWidget* owner) : Peer(new FormWidget(form, owner)), owner_(owner) {
    widget()->setAutoFillBackground(true);
  }

  void SetBounds(const TRect& r) override {
    if (fixedSize_) {
      widget()->setFixedSize(r.Width, r.Height);
    } else {
      widget()->resize(r.Width, r.Height);
    }
  }
  void SetText(const std::string& text) override { widget()->setWindowTitle(ToQString(text)); }

  // The frame as the window manager will draw it, known before the window
  // is first shown, so that outer sizes and places hold from the start.
  TRect FrameBounds() const override {
    const QMargins frame = FrameMargins(widget());
    const QRect outer = widget()->geometry().marginsAdded(frame);
    return {outer.x(), outer.y(), outer.width(), outer.height()};
  }
  TSize FrameExtra() const override {
    const QMargins frame = FrameMargins(widget());
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
  }
  void Move(int left, int top) override { MoveFrame(widget(), left, top); }
  void SetBorder(bool fixedSize, bool dialogFrame, bool stayOnTop) override {
    fixedSize_ = fixedSize;
    Qt::WindowFlags flags = dialogFrame ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    widget()->setWindowFlags(flags);
  }
  void Show() override {
    widget()->show();
    // After show(), which clears the mark on a window that is no dialog.
    if (owner_ != nullptr) SetTransientFor(widget(), owner_);
    widget()->raise();
    widget()->activateWindow();
  }
  void Hide() override {
    const bool wasActive = widget()->isActiveWindow();
    widget()->hide();
    // As on Windows, the owner of an active window that goes is active next.
    if (wasActive && owner_ != nullptr && owner_->isVisible()) owner_->activateWindow();
  }
  void SetModal(bool modal) override {
    widget()->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    KeepInSight(widget(), modal);
  }

 private:
  QPointer<QWidget> owner_;
  bool fixedSize_ = false;
};

}  // namespace
}  // namespace vcl::qt

namespace vcl::ws {

std::unique_ptr<FormPeer> CreateFormPeer(TForm& form, FormPeer* owner) {
  return std::make_unique<qt::FormPeer>(form, owner != nullptr ? qt::WidgetOf(*owner) : nullptr);
}

}  // namespace vcl::ws
