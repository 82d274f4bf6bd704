/*
 * Checks two pure helpers, the rounded multiply-and-divide and the title taken from a program
 * path, against tables of inputs and results. No window is needed, and a failing row prints its
 * input.
 */
#include <gtest/gtest.h>

#include "vcl/application.h"
#include "vcl/screen.h"

namespace {

TEST(MulDiv, RoundsToNearestWithHalvesAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {
      {17, 96, 120, 14},  // 13.6: the form font at 96 pixels per inch
      {85, 16, 19, 72},   // 71.58
      {28, 16, 19, 24},   // 23.58
      {5, 16, 19, 4},     // 4.21
      {1, 1, 2, 1},       // 0.5 rounds up
      {-1, 1, 2, -1},     // -0.5 rounds away from zero
      {3, 1, -2, -2},     // -1.5
      {0, 16, 19, 0},    {2000000000, 3, 3, 2000000000},  // no overflow on the way
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vcl::MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
  }
}

// Only the last extension goes and the letters after the first are lowered: my.Setup.exe gives
// my.setup. The first letter is kept, so SETUP.EXE gives Setup but setup stays small.
TEST(ApplicationTitle, IsTheFileNameWithoutFolderAndExtensionFirstCharacterAsStored) {
  struct Case {
    const char* path;
    const char* title;
  };
  const Case cases[] = {
      {"A:\\SETUP.EXE", "Setup"},     {"Z:\\media\\cd\\setup", "setup"},
      {"C:\\Install.bin", "Install"}, {"C:\\dir.d\\my.Setup.exe", "my.setup"},
      {"C:\\ÄNDERN.EXE", "Ändern"},   {"setup", "setup"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vcl::TitleFromProgramPath(c.path).toStdString(), c.title) << c.path;
  }
}

}  // namespace
