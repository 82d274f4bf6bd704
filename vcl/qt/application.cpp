// The Qt widget set as a whole: the application object of Qt, the screen,
// text metrics and message windows.
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <array>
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
  // The program reads no arguments, so Qt is handed none of the user's
  // either (no -platform, -display or -style): only the program's name.
  ApplicationPeer(int& /*argc*/, char** argv) : argv_{argv[0], nullptr} {
    // The forms rescale themselves to the screen's density.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    app_ = std::make_unique<QApplication>(argc_, argv_.data());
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
  // The message window belongs to the window the user was in, and that
  // window has the focus back where it was once the message is dismissed.
  void ShowMessage(const MessageRequest& request) override {
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = active != nullptr ? active->focusWidget() : nullptr;
    {
      TMessageForm window(request, active);
      window.exec();
    }
    if (active != nullptr && active->isVisible()) {
      active->raise();
      active->activateWindow();
      if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
    }
  }

 private:
  int argc_ = 1;
  std::array<char*, 2> argv_;
  std::unique_ptr<QApplication> app_;
};

}  // namespace
}  // namespace vcl::qt

namespace vcl::ws {

std::unique_ptr<ApplicationPeer> CreateApplicationPeer(int& argc, char** argv) {
  return std::make_unique<qt::ApplicationPeer>(argc, argv);
}

}  // namespace vcl::ws
