// At 96 pixels per inch the form font is 14 px high (17 * 96 / 120), its
// text 16 px, and every stored position and size is scaled by 16 / 19.
#include "setup_fixture.h"

namespace {

TEST_F(SetupWindowTest, IsRescaledByTheTextHeightOfTheSmallerFont) {
  EXPECT_EQ(FrmSetup->font().pixelSize(), 14);
  EXPECT_EQ(FrmSetup->LblSetup->font().pixelSize(), 38);  // 47 * 96 / 120 = 37.6
  EXPECT_EQ(FrmSetup->LblNALTEPTraining->font().pixelSize(), 16);

  // 85 x 28 buttons become 72 x 24; the gauge's height 50 becomes 42.
  EXPECT_EQ(FrmSetup->BttnAbbrechen->size(), QSize(72, 24));
  EXPECT_EQ(FrmSetup->BttnStarten->size(), QSize(72, 24));
  EXPECT_EQ(FrmSetup->Gauge1->height(), 42);

  // Labels keep their scaled places: (5,1) becomes (4,1), (0,4) becomes (0,3).
  EXPECT_EQ(FrmSetup->LblSetupSchatten->pos(), QPoint(4, 1));
  EXPECT_EQ(FrmSetup->LblSetup->pos(), QPoint(0, 3));
  EXPECT_EQ(FrmSetup->LblNALTEPTrainingSchatten->pos(), QPoint(2, 52));

  // Placed from the screen size with the scaled sizes: margins 64 and 60.
  EXPECT_EQ(FrmSetup->BttnAbbrechen->pos(), QPoint(1024 - 72 - 60, 768 - 24 - 64));
  EXPECT_EQ(FrmSetup->BttnStarten->pos(), QPoint(1024 - 72 - 60 - 72 - 5, 768 - 24 - 64));
  EXPECT_EQ(FrmSetup->Gauge1->geometry(), QRect(60, 384 + 21, 964, 42));
}

}  // namespace
