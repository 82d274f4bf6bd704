/*
 * Passes the enabled flag and the interval to the widget set's timer, and turns its ticks into
 * OnTimer events.
 */
#include "vcl/timer.h"

namespace vcl {

TTimer::TTimer(TComponent* owner) : TComponent(owner), peer_(ws::CreateTimerPeer(*this)) {
  Restart();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  Restart();
}

void TTimer::Restart() {
  if (enabled_) {
    peer_->Start(interval_);
  } else {
    peer_->Stop();
  }
}

void TTimer::Tick() {
  // A tick that arrives after disabling is dropped.
  if (enabled_) DoEvent(OnTimer);
}

}  // namespace vcl
