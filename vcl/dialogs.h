// The message dialog of the program.
#pragma once

#include <string>

#include "vcl/application.h"

namespace vcl {

enum class MsgDlgType { kError };

// Shows the message dialog of the given type with an "OK" button and waits
// until it is dismissed. An error dialog has the caption "Fehler" and a stop icon.
void MessageDlg(const std::string& text, MsgDlgType type);

}  // namespace vcl
