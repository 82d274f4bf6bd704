// The setup window as the Qt widget set draws it: the rendered titles.
#include <QColor>
#include <QImage>
#include <QWidget>

#include "setup/setup_fixture.h"

namespace {

class SetupWindowDrawingTest : public SetupWindowTest {};

QWidget* WidgetOf(const vcl::TControl& control) {
  return static_cast<QWidget*>(control.Peer().Handle());
}

TEST_F(SetupWindowDrawingTest, DrawsEachTitleWithAGrayShadow) {
  FrmSetup->Show();
  const QImage image = WidgetOf(*FrmSetup)->grab().toImage();
  // The extent of the pixels of one colour in a rectangle.
  auto extent = [&](const QRect& area, const QColor& color) {
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (QColor(image.pixel(x, y)) == color) found |= QRect(x, y, 1, 1);
      }
    }
    return found;
  };
  const QColor white(255, 255, 255);
  const QColor gray(128, 128, 128);

  // "Setup": the shadow lies 5 px to the right and 3 px above.
  const QRect setup = extent(QRect(0, 0, 160, 60), white);
  const QRect setupShadow = extent(QRect(0, 0, 160, 60), gray);
  ASSERT_FALSE(setup.isEmpty());
  EXPECT_EQ(setupShadow.top(), setup.top() - 3);
  EXPECT_EQ(setupShadow.right(), setup.right() + 5);

  // The product title: 2 px to the right and 1 px below.
  const QRect title = extent(QRect(0, 60, 500, 30), white);
  const QRect titleShadow = extent(QRect(0, 60, 500, 30), gray);
  ASSERT_FALSE(title.isEmpty());
  EXPECT_EQ(titleShadow.bottom(), title.bottom() + 1);
  EXPECT_EQ(titleShadow.right(), title.right() + 2);

  // Blue elsewhere.
  EXPECT_EQ(QColor(image.pixel(500, 300)), QColor(0, 0, 255));
}

}  // namespace
