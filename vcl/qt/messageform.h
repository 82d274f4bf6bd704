// The window that shows a message request when no handler answers it.
#pragma once

#include <QDialog>

#include "vcl/application.h"

class QPushButton;

namespace vcl::qt {

// A modal window with an optional icon, a text wrapped at half the screen
// width, and one "OK" button that Enter and Esc both press. Placed at the
// screen centre, modal over every window of the program.
class TMessageForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMessageForm(const MessageRequest& request);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPushButton* okButton_;
};

}  // namespace vcl::qt
