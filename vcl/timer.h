// A timer that ticks every Interval milliseconds while it is enabled.
#pragma once

#include <QObject>
#include <QTimer>

namespace vcl {

class TTimer : public QObject {
  Q_OBJECT

 public:
  explicit TTimer(QObject* owner = nullptr);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return timer_.interval(); }
  void SetInterval(int milliseconds);

 signals:
  void OnTimer();

 private:
  QTimer timer_;
  bool enabled_ = true;
};

}  // namespace vcl
