// The frames the window system gives the setup window and its dialog.
#include "setup_fixture.h"
#include "src/installPath/installPath.h"
#include "support/driver.h"

namespace {

class WindowFrameTest : public SetupWindowTest {};

// A frame the user cannot drag to another size, with a close box and
// neither a minimise nor a maximise box.
void ExpectFixedWithOnlyACloseBox(const testdriver::Frame& frame) {
  EXPECT_TRUE(frame.fixedSize);
  EXPECT_TRUE(frame.closeBox);
  EXPECT_FALSE(frame.minimiseBox);
  EXPECT_FALSE(frame.maximiseBox);
}

TEST_F(WindowFrameTest, TheWindowsHaveAFixedFrameWithOnlyACloseBox) {
  // Looked at before it is shown: the offscreen platform of the Linux tests
  // adds a frame round a window only when it shows it.
  const testdriver::Frame setup = testdriver::FrameOf(*FrmSetup);
  {
    SCOPED_TRACE("setup window");
    ExpectFixedWithOnlyACloseBox(setup);
  }
  EXPECT_EQ(setup.bounds, (vcl::TRect{0, 0, 1024, 768})) << "the whole screen";
  EXPECT_EQ(setup.client, (vcl::TSize{FrmSetup->ClientWidth(), FrmSetup->ClientHeight()}));
  EXPECT_FALSE(setup.stayOnTop);
  FrmSetup->Show();

  testdriver::Later([] {
    const testdriver::Frame dialog = testdriver::FrameOf(*FrmPath);
    SCOPED_TRACE("dialog");
    ExpectFixedWithOnlyACloseBox(dialog);
    EXPECT_EQ(dialog.client, (vcl::TSize{427, 154}));
    EXPECT_TRUE(dialog.stayOnTop);
    EXPECT_TRUE(testdriver::Usable(*FrmPath));
    EXPECT_FALSE(testdriver::Usable(*FrmSetup)) << "the setup window waits for the dialog";
    testdriver::Click(*FrmPath->BttnAbbrechen);
  });
  testdriver::Click(*FrmSetup->BttnStarten);
  EXPECT_TRUE(testdriver::Usable(*FrmSetup));
}

}  // namespace
