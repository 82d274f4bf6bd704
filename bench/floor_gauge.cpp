// bench_floor_gauge: the floor (floor.cpp) with the least a Qt program
// paints to show the setup program's gauge: a window of the setup window's
// size, offscreen unless QT_QPA_PLATFORM says otherwise, and in it a gauge
// of the same place, size and look, repainted at once (not at the next
// loop) on each of its ten changes; nothing else is handled while it runs.
// Made directly with Qt Widgets, none of our widget set.
//
//   bench_floor_gauge BACKING PACKAGE TARGET_DIR
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "floor.h"

namespace {

// The setup window's face: Arial where it is installed, else a font of its
// metrics, 17 px at 120 pixels per inch.
QFont SetupFace() {
  QString family = "Arial";
  const QStringList installed = QFontDatabase::families();
  for (const QString name : {"Arial", "Liberation Sans", "Arimo"}) {
    if (installed.contains(name)) {
      family = name;
      break;
    }
  }
  const int density = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
  QFont face(family);
  face.setPixelSize((17 * density + 60) / 120);
  return face;
}

// A 1-pixel black frame, a white interior, a black bar from the left and
// the percentage in the middle in bold, white over the bar and black over
// the white. It paints all of its pixels, so nothing behind it is painted.
class Gauge : public QWidget {
 public:
  explicit Gauge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
  }

  void SetPercent(int percent) {
    percent_ = percent;
    repaint();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    const QRect interior = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(interior, Qt::white);
    const QRect bar(interior.left(), interior.top(), interior.width() * percent_ / 100,
                    interior.height());
    painter.fillRect(bar, Qt::black);
    const QString text = QString::number(percent_) + '%';
    painter.setClipRect(bar);
    painter.setPen(Qt::white);
    painter.drawText(interior, Qt::AlignCenter, text);
    painter.setClipRect(interior.adjusted(bar.width(), 0, 0, 0));
    painter.setPen(Qt::black);
    painter.drawText(interior, Qt::AlignCenter, text);
  }

 private:
  int percent_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  QApplication::setFont(SetupFace());

  // The setup window fills the screen's work area; away from 120 pixels
  // per inch the gauge's stored 50 pixels follow the face's height (19
  // pixels there), and the window places it as the setup window does.
  QWidget window;
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::blue);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  window.setGeometry(area);
  const int density = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
  const int height =
      density == 120 ? 50 : (50 * QFontMetrics(QApplication::font()).height() + 9) / 19;
  const int left = (area.width() / 17) & 0xFF;
  auto* gauge = new Gauge(&window);
  gauge->setGeometry(left, area.height() / 2 + height / 2, area.width() - left, height);
  gauge->hide();
  window.show();
  QCoreApplication::processEvents();

  return bench::RunFloor(argc, argv, [gauge](int percent) {
    gauge->show();
    gauge->SetPercent(percent);
  });
}
