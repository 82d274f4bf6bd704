// On a screen 5000 px wide, Width div 17 is 294, kept as a byte: 38.
#include "setup_fixture.h"

namespace {

class SetupWideScreenTest : public SetupWindowTest {};

TEST_F(SetupWideScreenTest, KeepsTheMarginsAsBytes) {
  EXPECT_EQ(FrmSetup->Width(), 5000);
  EXPECT_EQ(FrmSetup->BttnAbbrechen->Left(), 5000 - 85 - 38);
  EXPECT_EQ(FrmSetup->BttnAbbrechen->Top(), 768 - 28 - 64);
  EXPECT_EQ(FrmSetup->Gauge1->BoundsRect(), (vcl::TRect{38, 384 + 25, 5000 - 38, 50}));
}

}  // namespace
