#include <gtest/gtest.h>

#include <vector>

#include "vcl/form.h"
#include "vcl/gauge.h"

namespace {

TEST(Gauge, StoresValuesOutsideTheRangeAsItsEnds) {
  vcl::TForm form;
  vcl::TGauge gauge(&form);
  struct Case {
    int set, stored;
  };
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
  for (const Case c : {Case{0, 101, 0, "0%"}, Case{1, 101, 1, "1%"}, Case{33, 101, 33, "33%"},
                       Case{99, 101, 99, "99%"}, Case{100, 101, 101, "100%"},
                       Case{50, 348, 174, "50%"}, Case{33, 948, 312, "33%"}}) {
    gauge.SetProgress(c.percent);
    EXPECT_EQ(gauge.BarWidth(c.interior), c.bar) << c.percent << " of " << c.interior;
    EXPECT_EQ(gauge.Text(), c.text);
  }
}

}  // namespace
