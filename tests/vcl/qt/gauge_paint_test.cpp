// How the Qt widget set paints the gauge, which has no native control.
#include <gtest/gtest.h>

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "vcl/form.h"
#include "vcl/gauge.h"

namespace {

QWidget* WidgetOf(const vcl::TControl& control) {
  return static_cast<QWidget*>(control.Peer().Handle());
}

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(GaugePainting, RepaintsAtOnceWhenThePercentageChangesWithoutTheMessageLoop) {
  vcl::TForm window;
  window.SetClientSize(400, 100);
  vcl::TGauge gauge(&window);
  gauge.SetBounds(0, 0, 350, 50);
  window.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(window)));
  PaintCounter counter;
  WidgetOf(gauge)->installEventFilter(&counter);

  gauge.SetProgress(30);
  EXPECT_EQ(counter.paints, 1);
  gauge.SetProgress(30);
  gauge.SetProgress(-1);  // stored as 0: a change
  EXPECT_EQ(counter.paints, 2);
}

TEST(GaugePainting, IsAFramedWhiteBarWithABlackProgressBarAndInvertedPercentage) {
  vcl::TForm window;
  vcl::TGauge gauge(&window);
  gauge.SetBounds(0, 0, 350, 50);
  gauge.SetProgress(50);
  const QImage image = WidgetOf(gauge)->grab().toImage();
  auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };

  // Frame: the outermost pixels are black.
  for (const QPoint p :
       {QPoint(0, 0), QPoint(349, 0), QPoint(0, 49), QPoint(349, 49), QPoint(175, 0)}) {
    EXPECT_EQ(at(p.x(), p.y()), QColor(Qt::black)) << p.x() << "," << p.y();
  }
  // Bar: interior 348 wide, half of it black: x 1..174; white from 175 on.
  EXPECT_EQ(at(1, 3), QColor(Qt::black));
  EXPECT_EQ(at(174, 3), QColor(Qt::black));
  EXPECT_EQ(at(175, 3), QColor(Qt::white));
  EXPECT_EQ(at(348, 3), QColor(Qt::white));

  // "50%" straddles the end of the bar: white pixels on the bar side, black
  // ones on the white side, and nothing else near the text.
  int whiteOnBar = 0;
  int blackOnWhite = 0;
  for (int y = 10; y < 40; ++y) {
    for (int x = 140; x < 210; ++x) {
      const QColor c = at(x, y);
      if (x <= 174 && c == QColor(Qt::white)) ++whiteOnBar;
      if (x >= 175 && c == QColor(Qt::black)) ++blackOnWhite;
    }
  }
  EXPECT_GT(whiteOnBar, 10);
  EXPECT_GT(blackOnWhite, 10);
}

TEST(GaugePainting, BarWidthIsTheInteriorTimesThePercentageTruncated) {
  vcl::TForm window;
  vcl::TGauge gauge(&window);
  gauge.SetBounds(0, 0, 103, 20);  // interior 101 wide
  for (const int percent : {0, 1, 33, 99, 100}) {
    gauge.SetProgress(percent);
    const QImage image = WidgetOf(gauge)->grab().toImage();
    const int barWidth = 101 * percent / 100;
    int black = 0;
    for (int x = 1; x <= 101; ++x) black += QColor(image.pixel(x, 1)) == QColor(Qt::black) ? 1 : 0;
    EXPECT_EQ(black, barWidth) << percent;
  }
}

}  // namespace
