// When the Qt widget set paints the gauge, which has no native control.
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
  // Returning false passes the event on, so the gauge still paints while it is counted.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(QtGaugePainting, RepaintsAtOnceWhenThePercentageChangesWithoutTheMessageLoop) {
  vcl::TForm window;
  window.SetClientSize(400, 100);
  vcl::TGauge gauge(&window);
  gauge.SetBounds(0, 0, 350, 50);
  window.Show();
  // Waiting here handles the window's first paints before the counter is installed; otherwise they
  // would be counted too.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(window)));
  PaintCounter counter;
  WidgetOf(gauge)->installEventFilter(&counter);

  gauge.SetProgress(30);
  // No event loop runs between the call and this check, so a repaint that was only queued would
  // leave the count at 0.
  EXPECT_EQ(counter.paints, 1);
  gauge.SetProgress(30);
  gauge.SetProgress(-1);  // stored as 0: a change
  EXPECT_EQ(counter.paints, 2);
}

TEST(QtGaugePainting, PaintsAFrameAWhiteInteriorABarAndThePercentageInverted) {
  vcl::TForm window;
  window.SetClientSize(400, 100);
  vcl::TGauge gauge(&window);
  gauge.SetBounds(0, 0, 350, 50);
  gauge.SetProgress(50);  // a bar of 174 of the interior's 348 pixels
  window.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(window)));
  const QImage image = WidgetOf(gauge)->grab().toImage();
  const QColor black(0, 0, 0);
  const QColor white(255, 255, 255);
  auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };

  for (int x = 0; x < 350; ++x) {
    EXPECT_EQ(at(x, 0), black) << x;
    EXPECT_EQ(at(x, 49), black) << x;
  }
  for (int y = 0; y < 50; ++y) {
    EXPECT_EQ(at(0, y), black) << y;
    EXPECT_EQ(at(349, y), black) << y;
  }
  // The bar ends at x 174; away from the text, black before and white after.
  EXPECT_EQ(at(1, 1), black);
  EXPECT_EQ(at(174, 1), black);
  EXPECT_EQ(at(175, 1), white);
  EXPECT_EQ(at(348, 48), white);
  // "50%" straddles the bar's end: white strokes on the bar, black ones
  // on the interior.
  int whiteOnBar = 0;
  int blackOnInterior = 0;
  for (int y = 10; y < 40; ++y) {
    for (int x = 140; x <= 174; ++x) whiteOnBar += at(x, y) == white ? 1 : 0;
    for (int x = 175; x < 210; ++x) blackOnInterior += at(x, y) == black ? 1 : 0;
  }
  EXPECT_GT(whiteOnBar, 10);
  EXPECT_GT(blackOnInterior, 10);
}

}  // namespace
