/*
 * Sets values on a gauge and checks what it stores, what it announces and what it draws. The first
 * three tests need no visible window: they read the progress, percentage, bar width and text
 * straight back. The painting tests show the form first, then set the progress and grab a picture,
 * since the expected pixels depend on both steps. The same truncating rule for the bar is thus
 * tested once as a number and once as counted pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/driver.h"
#include "vcl/form.h"
#include "vcl/gauge.h"

namespace {

TEST(Gauge, StoresValuesOutsideTheRangeAsItsEnds) {
  vcl::TForm form;
  vcl::TGauge gauge(&form);
  struct Case {
    int set, stored;
  };
  // The gauge is used with the range it starts with, 0 to 100, so progress and percentage are the
  // same number here and one expected value serves both.
  for (const Case c : {Case{42, 42}, Case{-5, 0}, Case{150, 100}, Case{100, 100}, Case{0, 0}}) {
    gauge.SetProgress(c.set);
    EXPECT_EQ(gauge.Progress(), c.stored) << c.set;
    EXPECT_EQ(gauge.PercentDone(), c.stored) << c.set;
  }
  gauge.SetProgress(95);
  gauge.AddProgress(10);
  EXPECT_EQ(gauge.Progress(), 100);
}

TEST(Gauge, AnnouncesEachNewPercentageOnce) {
  vcl::TForm form;
  vcl::TGauge gauge(&form);
  std::vector<int> announced;
  // The second 10 leaves the percentage as it was and adds no entry; adding 10 then gives 20, so
  // five calls' worth of doubt comes down to three entries in order.
  gauge.OnPercentChange = [&](int percent) { announced.push_back(percent); };
  gauge.SetProgress(10);
  gauge.SetProgress(10);
  gauge.AddProgress(10);
  gauge.SetProgress(-1);  // stored as 0: a change
  EXPECT_EQ(announced, (std::vector<int>{10, 20, 0}));
}

TEST(Gauge, BarIsTheInteriorTimesThePercentageTruncatedAndTheTextThePercentage) {
  vcl::TForm form;
  vcl::TGauge gauge(&form);
  struct Case {
    int percent, interior, bar;
    const char* text;
  };
  // Rows with a remainder show the truncation: 33 % of 948 is 312.84 and gives 312, 99 % of 101 is
  // 99.99 and gives 99. Only 100 % fills the whole interior.
  for (const Case c : {Case{0, 101, 0, "0%"}, Case{1, 101, 1, "1%"}, Case{33, 101, 33, "33%"},
                       Case{99, 101, 99, "99%"}, Case{100, 101, 101, "100%"},
                       Case{50, 348, 174, "50%"}, Case{33, 948, 312, "33%"}}) {
    gauge.SetProgress(c.percent);
    EXPECT_EQ(gauge.BarWidth(c.interior), c.bar) << c.percent << " of " << c.interior;
    EXPECT_EQ(gauge.Text(), c.text);
  }
}

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// How many pixels of a colour lie in a rectangle of the picture.
int Count(const testdriver::Picture& picture, std::uint32_t colour, const vcl::TRect& area) {
  // The right and bottom ends are exclusive, so {140, 10, 35, 30} covers x 140 to 174. Only exact
  // matches count; a smoothed letter edge in grey is neither black nor white.
  int count = 0;
  for (int y = area.Top; y < area.Top + area.Height; ++y) {
    for (int x = area.Left; x < area.Left + area.Width; ++x) {
      count += picture.At(x, y) == colour ? 1 : 0;
    }
  }
  return count;
}

TEST(GaugePainting, IsAFramedWhiteBarWithABlackProgressBarAndInvertedPercentage) {
  vcl::TForm form;
  form.SetClientSize(400, 100);
  auto* gauge = new vcl::TGauge(&form);
  gauge->SetBounds(0, 0, 350, 50);
  form.Show();
  gauge->SetProgress(50);
  const testdriver::Picture picture = testdriver::Grab(*gauge);
  ASSERT_EQ(picture.width, 350);
  ASSERT_EQ(picture.height, 50);

  // A black frame round the outermost pixels.
  for (int x = 0; x < 350; ++x) {
    EXPECT_EQ(picture.At(x, 0), kBlack) << x << ",0";
    EXPECT_EQ(picture.At(x, 49), kBlack) << x << ",49";
  }
  for (int y = 0; y < 50; ++y) {
    EXPECT_EQ(picture.At(0, y), kBlack) << "0," << y;
    EXPECT_EQ(picture.At(349, y), kBlack) << "349," << y;
  }
  // Inside, 348 pixels wide: the bar over x 1..174, white from 175 on; the
  // top and bottom rows of the inside hold no letters.
  for (const int y : {1, 48}) {
    for (int x = 1; x < 349; ++x) EXPECT_EQ(picture.At(x, y), x <= 174 ? kBlack : kWhite) << x;
  }
  // "50%" crosses the bar's end: white letters on the bar, black ones on
  // the white, in the middle of the gauge.
  EXPECT_GT(Count(picture, kWhite, {140, 10, 35, 30}), 10);
  EXPECT_GT(Count(picture, kBlack, {175, 10, 35, 30}), 10);
  EXPECT_EQ(Count(picture, kWhite, {1, 1, 100, 48}), 0) << "no letters far from the middle";
  EXPECT_EQ(Count(picture, kBlack, {250, 1, 99, 48}), 0);
}

TEST(GaugePainting, BarIsTheInteriorTimesThePercentageTruncated) {
  vcl::TForm form;
  form.SetClientSize(200, 100);
  auto* gauge = new vcl::TGauge(&form);
  gauge->SetBounds(0, 0, 103, 20);  // inside 101 wide
  form.Show();
  struct Case {
    int percent, bar;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{33, 33}, Case{99, 99}, Case{100, 101}}) {
    gauge->SetProgress(c.percent);
    const testdriver::Picture picture = testdriver::Grab(*gauge);
    // One row just inside the frame is enough: it lies above the letters, so its black pixels are
    // the bar's width.
    EXPECT_EQ(Count(picture, kBlack, {1, 1, 101, 1}), c.bar) << c.percent << "%";
  }
}

}  // namespace
