// What every peer of the Qt widget set shares: text, font and colour
// conversions, and the native widget it owns.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

#include "vcl/qt/accessible.h"
#include "vcl/widgetset.h"

namespace vcl::qt {

inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }

QFont ToQFont(const TFont& font);
QColor ToQColor(TColor color);

// A peer that owns one widget and does what every control does.
template <class Base, class Widget>
class Peer : public Base {
 public:
  explicit Peer(Widget* widget) : widget_(widget) {}
  ~Peer() override { delete widget_.data(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  void SetBounds(const TRect& r) override {
    widget_->setGeometry(r.Left, r.Top, r.Width, r.Height);
  }
  void SetVisible(bool visible) override { widget_->setVisible(visible); }
  void SetEnabled(bool enabled) override {
    // A control disabled with the focus loses it, and no other control
    // takes it (Qt would move it on to the next one).
    if (!enabled) widget_->clearFocus();
    widget_->setEnabled(enabled);
  }
  void SetText(const std::string& text) override {
    if constexpr (requires { widget_->setText(QString()); }) widget_->setText(ToQString(text));
  }
  void SetFont(const TFont& font) override {
    widget_->setFont(ToQFont(font));
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font.Color));
    palette.setColor(QPalette::Text, ToQColor(font.Color));
    widget_->setPalette(palette);
  }
  void SetColor(TColor color) override {
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    widget_->setPalette(palette);
  }
  void SetFocus() override { widget_->setFocus(Qt::TabFocusReason); }
  // The control that has the focus in its window, whether that window is
  // the active one or not.
  bool Focused() const override { return widget_->window()->focusWidget() == widget_; }
  bool Showing() const override { return widget_->isVisible(); }
  void* Handle() const override { return widget_.data(); }
  void SetAccessibility(const TAccessibility& accessibility) override {
    ApplyAccessibility(widget_, accessibility);
  }

 protected:
  Widget* widget() const { return widget_.data(); }

 private:
  // A form's widget goes with the form it belongs to; the guard keeps a
  // widget that Qt deleted already from being deleted twice.
  QPointer<Widget> widget_;
};

// The widget of a peer, as the parent of a new widget.
inline QWidget* WidgetOf(const ws::ControlPeer& peer) {
  return static_cast<QWidget*>(peer.Handle());
}

}  // namespace vcl::qt
