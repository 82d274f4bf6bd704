// When the Qt widget set paints the gauge, which has no native control.
#include <gtest/gtest.h>

#include <QEvent>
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

}  // namespace
