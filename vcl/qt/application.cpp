// The Qt widget set as a whole: the application object of Qt, the screen,
// text metrics and message windows.
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

#include "vcl/qt/messageform.h"
#include "vcl/qt/qtpeer.h"

namespace vcl::qt {

QFont ToQFont(const TFont& font) {
  QFont qfont = QApplication::font();
  qfont.setFamily(ToQString(font.Name));
  qfont.setPixelSize(font.Height);
  qfont.setBold(font.Bold);
  qfont.setItalic(font.Italic);
  return qfont;
}

QColor ToQColor(TColor color) {
  if (color == TColor::clBtnFace) return QApplication::palette().color(QPalette::Button);
  return {RedOf(color), GreenOf(color), BlueOf(color)};
}

namespace {

class ApplicationPeer : public ws::ApplicationPeer {
 public:
  ApplicationPeer(int& argc, char** argv) {
    // The forms rescale themselves to the screen's density.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    app_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Windows"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    // The program ends when it says so, not when its last window goes.
    QApplication::setQuitOnLastWindowClosed(false);
  }

  void SetDefaultFont(const TFont& font) override { QApplication::setFont(ToQFont(font)); }
  void SetIcon(const char* const* xpm) override {
    QApplication::setWindowIcon(QIcon(QPixmap(xpm)));
  }
  void RunLoop() override { QApplication::exec(); }
  void QuitLoop() override { QCoreApplication::exit(0); }  // ends every loop
  int ScreenWidth() const override { return QGuiApplication::primaryScreen()->geometry().width(); }
  int ScreenHeight() const override {
    return QGuiApplication::primaryScreen()->geometry().height();
  }
  int PixelsPerInch() const override {
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
  }
  TSize TextExtent(const TFont& font, const std::string& text) const override {
    const QFontMetrics metrics(ToQFont(font));
    return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
  }
  void ShowMessage(const MessageRequest& request) override {
    TMessageForm window(request);
    window.exec();
  }

 private:
  std::unique_ptr<QApplication> app_;
};

}  // namespace
}  // namespace vcl::qt

namespace vcl::ws {

std::unique_ptr<ApplicationPeer> CreateApplicationPeer(int& argc, char** argv) {
  return std::make_unique<qt::ApplicationPeer>(argc, argv);
}

}  // namespace vcl::ws
