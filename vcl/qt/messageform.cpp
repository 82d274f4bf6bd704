/*
 * Builds the modal message dialog whole in its constructor: contents first, then the layout that
 * fixes its size, and last the centring, which depends on that size. Enter and Esc go through the
 * OK button's click, so keyboard and mouse end the dialog by the same path.
 */
#include "vcl/qt/messageform.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "vcl/qt/frame.h"
#include "vcl/qt/qtpeer.h"
#include "vcl/screen.h"

namespace vcl::qt {

MessageWindowDialog::MessageWindowDialog(const MessageRequest& request, QWidget* over)
    : QDialog(over, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                        Qt::WindowStaysOnTopHint) {
  setWindowTitle(ToQString(request.caption));
  ApplyAccessibility(this, MessageAccessibility(request));
  setWindowModality(Qt::ApplicationModal);
  // The filter this installs is a child of the dialog and is deleted with it, so nothing has to
  // switch it off.
  KeepInSight(this, true);

  const QString message = ToQString(request.text);
  auto* text = new QLabel(message);
  // Otherwise QLabel would guess the format, and a message that contains tags could be shown as
  // rich text.
  text->setTextFormat(Qt::PlainText);
  // One line as long as it fits in half the screen's width, wrapped there.
  const int wrapWidth = Screen::Width() / 2;
  if (text->fontMetrics().horizontalAdvance(message) > wrapWidth) {
    text->setWordWrap(true);
    text->setFixedWidth(wrapWidth);
  }

  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  if (request.icon == MessageIcon::kStop) {
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    icon->setAccessibleName(ToQString(MessageIconName(request.icon)));
    row->addWidget(icon);
  }
  row->addWidget(text, 1);

  okButton_ = new QPushButton("OK");
  okButton_->setMinimumWidth(75);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  auto* column = new QVBoxLayout(this);
  column->addLayout(row);
  column->addWidget(okButton_, 0, Qt::AlignHCenter);
  column->setSizeConstraint(QLayout::SetFixedSize);

  // The size must be settled before the frame is added and the corner worked out: 390 wide with 5
  // of frame on each side is 400, which on a screen 1920 wide puts the left edge at 760.
  adjustSize();
  const QSize outer = size().grownBy(FrameMargins(this));
  MoveFrame(this, (Screen::Width() - outer.width()) / 2, (Screen::Height() - outer.height()) / 2);
  okButton_->setFocus();
}

void MessageWindowDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // QDialog by itself would reject on Esc; the click leads to accept instead.
      okButton_->click();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace vcl::qt
