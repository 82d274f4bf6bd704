// The window that shows a message request when no handler answers it.
#pragma once

#include <memory>

#include "vcl/win32/win32peer.h"

namespace vcl::win32 {

// A modal window with an optional stop icon, the text wrapped at half the
// screen width, and one "OK" button that Enter and Esc both press. Placed
// at the screen centre above every window, with every other window of the
// program disabled while it is there; it goes with the peer returned.
std::unique_ptr<ws::MessageWindowPeer> ShowMessageForm(const MessageRequest& request,
                                                       const TFont& font);

// Enter or Esc in a message window: presses its "OK". False for any other
// window.
bool PressMessageFormKey(HWND root, int key);

}  // namespace vcl::win32
