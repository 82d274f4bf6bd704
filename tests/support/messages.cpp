/*
 * Replaces the application's message handler with one that appends each request to a shared list
 * before calling the test's hook, so the hook already finds it there.
 */
#include "support/messages.h"

namespace testsupport {

std::vector<vcl::MessageRequest>& Messages() {
  static std::vector<vcl::MessageRequest> messages;
  return messages;
}

void ClearMessages() { Messages().clear(); }

void AnswerMessagesAutomatically(std::function<void(const vcl::MessageRequest&)> onShow) {
  vcl::Application->SetMessageHandler([onShow](const vcl::MessageRequest& request) {
    Messages().push_back(request);
    if (onShow) onShow(request);
  });
}

}  // namespace testsupport
