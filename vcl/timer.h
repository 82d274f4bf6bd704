// A timer that ticks every Interval milliseconds while it is enabled.
#pragma once

#include <memory>

#include "vcl/controls.h"

namespace vcl {

class TTimer : public TComponent {
 public:
  // A new timer is enabled, with an interval of one second.
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);

  TNotifyEvent OnTimer;

  // Widget-set entry point: the interval has passed.
  void Tick();

 private:
  void Restart();

  std::unique_ptr<ws::TimerPeer> peer_;
  bool enabled_ = true;
  int interval_ = 1000;
};

}  // namespace vcl
