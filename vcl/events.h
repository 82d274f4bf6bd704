// Event handlers. An error that escapes a handler does not leave the
// message loop: it goes to the application's default error display.
#pragma once

#include <exception>
#include <functional>

namespace vcl {

using TNotifyEvent = std::function<void()>;

// Runs `handler`; an error that escapes it goes to the default error display.
void RunHandler(const std::function<void()>& handler);

// Runs an event's handler, if one is set, as RunHandler does.
inline void DoEvent(const TNotifyEvent& event) {
  if (event) RunHandler(event);
}

}  // namespace vcl
