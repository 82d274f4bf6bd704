#include "vcl/timer.h"

namespace vcl {

TTimer::TTimer(QObject* owner) : QObject(owner) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &TTimer::OnTimer);
  timer_.start();  // a new timer is enabled
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

void TTimer::SetInterval(int milliseconds) {
  timer_.setInterval(milliseconds);
  if (enabled_) timer_.start();
}

}  // namespace vcl
