#include "vcl/gauge.h"

#include <QPainter>

namespace vcl {

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

int TGauge::PercentDone() const { return (progress_ - kMinValue) * 100 / (kMaxValue - kMinValue); }

void TGauge::SetProgress(int value) {
  const int before = PercentDone();
  progress_ = std::clamp(value, kMinValue, kMaxValue);
  if (PercentDone() != before) {
    repaint();
    emit PercentChanged(PercentDone());
  }
}

void TGauge::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect interior = rect().adjusted(1, 1, -1, -1);
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.fillRect(interior, Qt::white);

  const int barWidth = interior.width() * PercentDone() / 100;
  const QRect bar(interior.left(), interior.top(), barWidth, interior.height());
  painter.fillRect(bar, Qt::black);

  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  const QString text = QString::asprintf("%d%%", PercentDone());
  // The text is inverted against what lies beneath it: white where it
  // crosses the bar, black on the white interior.
  painter.setClipRect(bar);
  painter.setPen(Qt::white);
  painter.drawText(interior, Qt::AlignCenter, text);
  painter.setClipRect(interior.adjusted(barWidth, 0, 0, 0));
  painter.setPen(Qt::black);
  painter.drawText(interior, Qt::AlignCenter, text);
}

}  // namespace vcl
