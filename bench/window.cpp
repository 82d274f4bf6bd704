// The setup window made directly with Qt Widgets: what any Qt program pays
// to show that window, and so the floor of the setup program's start-up.
// The same screen-sized blue window with its icon and caption, the same
// labels in the same faces and colours (the titles with their shadows),
// the hidden gauge and the two buttons, in Qt's "Windows" style; no stored
// form, no neutral core, no widget set of ours. The faces' pixel sizes
// follow the screen's density as the setup program's do; the controls keep
// their stored sizes. The minimal Qt program (hello.cpp) shows one small
// window in the system's default face; this one shows the three faces that
// the setup window must show.
#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "forms/naltep.xpm"

namespace {

// Arial where it is installed, else a font of its metrics, as the setup
// program chooses.
QString ArialFamily() {
  const QStringList installed = QFontDatabase::families();
  for (const QString family : {"Arial", "Liberation Sans", "Arimo"}) {
    if (installed.contains(family)) return family;
  }
  return "Arial";
}

// A face of the stored height in pixels at 120 pixels per inch.
QFont Face(const QString& family, int pixels, bool bold, bool italic) {
  const int density = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
  QFont font(family);
  font.setPixelSize((pixels * density + 60) / 120);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

void AddLabel(QWidget* window, const char* text, QPoint at, const QFont& font, QColor colour,
              bool transparent) {
  auto* label = new QLabel(text, window);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setAutoFillBackground(!transparent);
  label->move(at);
  label->adjustSize();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication application(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Windows"));
  QApplication::setPalette(QApplication::style()->standardPalette());
  QApplication::setWindowIcon(QIcon(QPixmap(naltep_icon)));
  const QString arial = ArialFamily();
  QApplication::setFont(Face(arial, 17, false, false));

  QWidget window;
  window.setWindowTitle("Setup ...");
  window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::blue);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window.setGeometry(screen);
  window.setFixedSize(screen.size());

  const QFont title = Face(arial, 20, false, true);
  const QFont setup = Face(arial, 47, true, true);
  const char* product = "NAL TEP TRAINING Merrow Version 1.1";
  AddLabel(&window, product, {2, 62}, title, Qt::gray, false);
  AddLabel(&window, "Setup", {5, 1}, setup, Qt::gray, false);
  AddLabel(&window, "Setup", {0, 4}, setup, Qt::white, true);
  AddLabel(&window, product, {0, 61}, title, Qt::white, true);
  auto* gauge = new QWidget(&window);
  gauge->hide();

  const int right = screen.width() - screen.width() / 17;
  const int bottom = screen.height() - screen.height() / 12;
  auto* cancel = new QPushButton("Abbrechen", &window);
  cancel->setGeometry(right - 85, bottom - 28, 85, 28);
  auto* start = new QPushButton("Starten", &window);
  start->setGeometry(right - 85 - 5 - 85, bottom - 28, 85, 28);
  QObject::connect(cancel, &QPushButton::clicked, &application, &QApplication::quit);
  window.setTabOrder(start, cancel);
  start->setFocus();

  window.show();
  return QApplication::exec();
}
