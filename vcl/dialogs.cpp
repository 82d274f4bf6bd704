/*
 * Maps each dialog type to a caption and icon and passes the request to ShowMessageWindow.
 */
#include "vcl/dialogs.h"

namespace vcl {

void MessageDlg(const std::string& text, MsgDlgType type) {
  switch (type) {
    case MsgDlgType::kError:
      Application->ShowMessageWindow(
          {MessageKind::kMessageDialog, "Fehler", text, MessageIcon::kStop});
      break;
  }
}

}  // namespace vcl
