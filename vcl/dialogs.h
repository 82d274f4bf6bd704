// Message windows: the message dialog of the program and the window that
// shows every message request when no handler answers it.
#pragma once

#include <QDialog>

#include "vcl/application.h"

class QPushButton;

namespace vcl {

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

enum class MsgDlgType { kError };

// Shows the message dialog of the given type with an "OK" button and waits
// until it is dismissed. An error dialog has the caption "Fehler" and a stop icon.
void MessageDlg(const QString& text, MsgDlgType type);

}  // namespace vcl
