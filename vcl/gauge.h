// A horizontal progress gauge: a 1-pixel black frame around a white
// interior, a black bar growing from the left, and the percentage written in
// its centre in bold, white over the bar and black over the white. The
// widget set paints it from BarWidth() and Text().
#pragma once

#include <functional>
#include <string>

#include "vcl/controls.h"

namespace vcl {

class TGauge : public TControl {
 public:
  static constexpr int kMinValue = 0;
  static constexpr int kMaxValue = 100;

  explicit TGauge(TControl* parent);

  int Progress() const { return progress_; }
  // A value below 0 or above 100 is stored as 0 or 100. Whenever the
  // percentage changes the gauge repaints at once, without waiting for the
  // message loop, tells assistive technology, and then announces the new
  // percentage.
  void SetProgress(int value);
  void AddProgress(int delta) { SetProgress(progress_ + delta); }
  int PercentDone() const;

  // Width of the bar in an interior `interiorWidth` pixels wide: that width
  // times the percentage / 100, truncated.
  int BarWidth(int interiorWidth) const { return interiorWidth * PercentDone() / 100; }
  // What the gauge writes: "42%".
  std::string Text() const { return std::to_string(PercentDone()) + "%"; }

  std::function<void(int percent)> OnPercentChange;

 private:
  ws::GaugePeer* gauge_;
  int progress_ = kMinValue;
};

}  // namespace vcl
