// The least a Qt Widgets program does before its first window is on the
// screen: an application object, one window with a label and a button, the
// message loop. The yardstick for the setup program's start-up.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel("Setup"));
  auto* quit = new QPushButton("Abbrechen");
  layout->addWidget(quit);
  QObject::connect(quit, &QPushButton::clicked, &application, &QApplication::quit);
  window.show();
  return application.exec();
}
