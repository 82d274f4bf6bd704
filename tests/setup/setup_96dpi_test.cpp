// At 96 pixels per inch the form font is 14 px high (17 * 96 / 120), its
// text 16 px, and every stored position and size is scaled by 16 / 19.
#include "setup_fixture.h"

namespace {

class Setup96dpiTest : public SetupWindowTest {};

vcl::TRect Rect(int left, int top, int width, int height) { return {left, top, width, height}; }

TEST_F(Setup96dpiTest, IsRescaledByTheTextHeightOfTheSmallerFont) {
  EXPECT_EQ(FrmSetup->Font().Height, 14);
  EXPECT_EQ(FrmSetup->LblSetup->Font().Height, 38);  // 47 * 96 / 120 = 37.6
  EXPECT_EQ(FrmSetup->LblNALTEPTraining->Font().Height, 16);
  EXPECT_EQ(FrmSetup->BttnStarten->Font().Height, 14) << "the form's font";

  // 85 x 28 buttons become 72 x 24; the gauge's height 50 becomes 42.
  EXPECT_EQ(FrmSetup->BttnAbbrechen->Width(), 72);
  EXPECT_EQ(FrmSetup->BttnAbbrechen->Height(), 24);
  EXPECT_EQ(FrmSetup->BttnStarten->Width(), 72);
  EXPECT_EQ(FrmSetup->BttnStarten->Height(), 24);
  EXPECT_EQ(FrmSetup->Gauge1->Height(), 42);

  // Labels keep their scaled places: (5,1) becomes (4,1), (0,4) becomes (0,3).
  EXPECT_EQ(FrmSetup->LblSetupSchatten->Left(), 4);
  EXPECT_EQ(FrmSetup->LblSetupSchatten->Top(), 1);
  EXPECT_EQ(FrmSetup->LblSetup->Left(), 0);
  EXPECT_EQ(FrmSetup->LblSetup->Top(), 3);
  EXPECT_EQ(FrmSetup->LblNALTEPTrainingSchatten->Left(), 2);
  EXPECT_EQ(FrmSetup->LblNALTEPTrainingSchatten->Top(), 52);

  // Placed from the screen size with the scaled sizes: margins 64 and 60.
  EXPECT_EQ(FrmSetup->BttnAbbrechen->BoundsRect(), Rect(1024 - 72 - 60, 768 - 24 - 64, 72, 24));
  EXPECT_EQ(FrmSetup->BttnStarten->BoundsRect(),
            Rect(1024 - 72 - 60 - 72 - 5, 768 - 24 - 64, 72, 24));
  EXPECT_EQ(FrmSetup->Gauge1->BoundsRect(), Rect(60, 384 + 21, 964, 42));
}

}  // namespace
