// Message windows in tests: answered at once, and recorded with what the
// program's windows looked like at that moment.
#pragma once

#include <functional>
#include <vector>

#include "vcl/application.h"

namespace testsupport {

// Every message window shown since the last ClearMessages().
std::vector<vcl::MessageRequest>& Messages();
void ClearMessages();

// Answers every message window at once. `onShow` runs while the window
// would be on the screen (to look at the program at that moment).
void AnswerMessagesAutomatically(std::function<void(const vcl::MessageRequest&)> onShow = {});

}  // namespace testsupport
