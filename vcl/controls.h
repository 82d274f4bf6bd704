// The simple controls of the forms.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vcl {

// A label sizes itself to its text and paints it at its top left corner,
// either over its own background (the parent's colour) or, when
// Transparent, over whatever lies beneath it.
class TLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

 public:
  explicit TLabel(QWidget* parent = nullptr);

  bool Transparent() const { return !autoFillBackground(); }
  void SetTransparent(bool transparent) { setAutoFillBackground(!transparent); }

  // Width and height of the text in the label's font; the position stays.
  void AdjustBounds();
};

// A push button. Enter presses the one that has the focus; Esc presses the
// window's cancel button. No button closes its window by itself.
class TButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)

 public:
  explicit TButton(QWidget* parent = nullptr);

  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel) { cancel_ = cancel; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool cancel_ = false;
};

// A one-line edit. Read-only keeps the normal colours.
class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent = nullptr);
};

class TGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit TGroupBox(QWidget* parent = nullptr);
};

}  // namespace vcl
