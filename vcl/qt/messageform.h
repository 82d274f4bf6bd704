// The window that shows a message request when no handler answers it.
#pragma once

#include <QDialog>

#include "vcl/application.h"

class QPushButton;

namespace vcl::qt {

// A modal window with an optional icon, a text wrapped at half the screen
// width, and one "OK" button that Enter and Esc both press. Placed with its
// frame at the screen centre, modal over every window of the program and
// above all of them, also those that stay on top; `over` is the window it
// belongs to (the one the user was in), if any.
class MessageWindowDialog : public QDialog {
  Q_OBJECT

 public:
  explicit MessageWindowDialog(const MessageRequest& request, QWidget* over = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPushButton* okButton_;
};

}  // namespace vcl::qt
