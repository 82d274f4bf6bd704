// main() of the widget tests: one application object for the whole test
// program, with every message window answered at once and recorded.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "support/messages.h"
#include "vcl/application.h"

int main(int argc, char** argv) {
  // CTest names the screen (tests/CMakeLists.txt); when the test list is
  // read at build time, or a test program is started by hand, the usual one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "120");
  }
  testing::InitGoogleTest(&argc, argv);
  vcl::TApplication application(argc, argv);
  testsupport::AnswerMessagesAutomatically();
  return RUN_ALL_TESTS();
}
