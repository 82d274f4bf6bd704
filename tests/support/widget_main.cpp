// main() of the window tests: one application object for the whole test
// program, with every message window answered at once and recorded.
#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/messages.h"
#include "vcl/application.h"

int main(int argc, char** argv) {
  testdriver::PrepareScreen();
  testing::InitGoogleTest(&argc, argv);
  vcl::TApplication application(argc, argv);
  testsupport::AnswerMessagesAutomatically();
  return RUN_ALL_TESTS();
}
