// A horizontal progress gauge: a 1-pixel black frame around a white
// interior, a black bar growing from the left, and the percentage written in
// its centre, white over the bar and black over the white.
#pragma once

#include <QWidget>

namespace vcl {

class TGauge : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Progress READ Progress WRITE SetProgress)

 public:
  static constexpr int kMinValue = 0;
  static constexpr int kMaxValue = 100;

  explicit TGauge(QWidget* parent = nullptr);

  int Progress() const { return progress_; }
  // A value below 0 or above 100 is stored as 0 or 100. Whenever the
  // percentage changes the gauge repaints at once, without waiting for the
  // message loop.
  void SetProgress(int value);
  void AddProgress(int delta) { SetProgress(progress_ + delta); }
  int PercentDone() const;

 signals:
  void PercentChanged(int percent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int progress_ = kMinValue;
};

}  // namespace vcl
