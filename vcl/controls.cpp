#include "vcl/controls.h"

#include <QFontMetrics>
#include <QKeyEvent>

namespace vcl {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setMargin(0);
  setIndent(0);
  setTextFormat(Qt::PlainText);
  setAutoFillBackground(true);
}

void TLabel::AdjustBounds() {
  const QFontMetrics metrics(font());
  resize(metrics.horizontalAdvance(text()), metrics.height());
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent) {}

}  // namespace vcl
