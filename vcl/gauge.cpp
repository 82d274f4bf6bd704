/*
 * Keeps a gauge's progress within its range and notifies the peer and OnPercentChange only when
 * the percentage moves.
 */
#include "vcl/gauge.h"

#include <algorithm>

namespace vcl {

TGauge::TGauge(TControl* parent) : TControl(parent) {
  auto peer = ws::CreateGaugePeer(*this, parent->Peer());
  gauge_ = peer.get();
  Attach(std::move(peer));
}

int TGauge::PercentDone() const { return (progress_ - kMinValue) * 100 / (kMaxValue - kMinValue); }

void TGauge::SetProgress(int value) {
  const int before = PercentDone();
  // Stored before the notifications, which read the new value back.
  progress_ = std::clamp(value, kMinValue, kMaxValue);
  if (PercentDone() != before) {
    gauge_->Repaint();
    gauge_->ValueChanged();
    if (OnPercentChange) OnPercentChange(PercentDone());
  }
}

}  // namespace vcl
