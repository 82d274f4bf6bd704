// The Qt widget set as a whole: the application object of Qt, its events,
// the screen, text metrics and message windows.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>

#include "vcl/qt/frame.h"
#include "vcl/qt/messageform.h"
#include "vcl/qt/peers.h"

namespace vcl::qt {

namespace {

// The family that shows the forms' Arial (ChooseArialFamily).
QString arialFamily = QStringLiteral("Arial");

}  // namespace

QFont ToQFont(const TFont& font) {
  QFont qfont = QApplication::font();
  qfont.setFamily(font.Name == "Arial" ? arialFamily : ToQString(font.Name));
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

// Once a message window is dismissed, its window manager chooses the next
// window to activate, and some choose one of their own (xfwm4: the window
// on top, the target dialog that stays on top) after the program has
// activated the window the user was in. Until the user's next key or
// click, or the next window the program shows, a window of the program
// that is activated in its place hands the activation back to it.
class KeepActivation : public QObject {
 public:
  explicit KeepActivation(QWidget* window) : QObject(window), window_(window) {}

  // From now on.
  void Start() { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
        deleteLater();
        break;
      case QEvent::Show:
        // A window the program opens next is active by right.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) deleteLater();
        break;
      case QEvent::WindowActivate:
        if (watched != window_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && window_->isVisible()) {
          window_->activateWindow();
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QWidget* window_;
};

// While it lives, every key, click, mouse movement and close request of
// the user goes nowhere: the widgets never see it, and it is not kept for
// later either.
class DropUserInput : public QObject {
 public:
  DropUserInput() { qApp->installEventFilter(this); }
  ~DropUserInput() override { qApp->removeEventFilter(this); }
  DropUserInput(const DropUserInput&) = delete;
  DropUserInput& operator=(const DropUserInput&) = delete;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::InputMethod:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::NonClientAreaMouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::Close:
        return true;
      default:
        return false;
    }
  }
};

// The message window belongs to the window the user was in, and that
// window has the focus back where it was once the message is dismissed.
class MessageWindowPeer : public ws::MessageWindowPeer {
 public:
  explicit MessageWindowPeer(const MessageRequest& request)
      : active_(QApplication::activeWindow()),
        focus_(active_ != nullptr ? active_->focusWidget() : nullptr),
        window_(std::make_unique<MessageWindowDialog>(request, active_)),
        keep_(active_ != nullptr ? new KeepActivation(active_) : nullptr) {
    QObject::connect(window_.get(), &QDialog::finished, [this] { dismissed_ = true; });
    window_->show();
  }
  ~MessageWindowPeer() override {
    window_.reset();
    if (active_ != nullptr && active_->isVisible()) {
      active_->raise();
      active_->activateWindow();
      if (focus_ != nullptr) focus_->setFocus(Qt::OtherFocusReason);
      if (keep_ != nullptr) keep_->Start();
    }
  }
  MessageWindowPeer(const MessageWindowPeer&) = delete;
  MessageWindowPeer& operator=(const MessageWindowPeer&) = delete;

  bool Dismissed() const override { return dismissed_; }

 private:
  QPointer<QWidget> active_;
  QPointer<QWidget> focus_;
  std::unique_ptr<MessageWindowDialog> window_;
  // Owned by the window the user was in.
  QPointer<KeepActivation> keep_;
  bool dismissed_ = false;
};

// The forms are laid out for Arial's metrics. Where Arial is missing, a
// font of its metrics is mostly installed under a name of its own
// (Liberation Sans, Arimo); the forms' texts are shown in that, asked for
// by that name, which Qt finds at once (asked for as Arial, Qt would search
// fontconfig's fallbacks once per style before the first window could be
// painted). Where none of them is installed, the texts would not fit their
// controls; then Liberation Sans, which a disc carries beside the program
// in lib/fonts (scripts/bundle-setup), stands in.
void ChooseArialFamily() {
  const QStringList installed = QFontDatabase::families();
  const auto isInstalled = [&installed](const QString& family) {
    // A family that several foundries make is listed once per foundry,
    // as "Family [Foundry]".
    return std::any_of(installed.begin(), installed.end(), [&family](const QString& name) {
      return name == family || name.startsWith(family + " [");
    });
  };
  for (const QString family : {"Arial", "Liberation Sans", "Arimo"}) {
    if (isInstalled(family)) {
      arialFamily = family;
      return;
    }
  }
  const QDir fonts(QCoreApplication::applicationDirPath() + "/lib/fonts");
  bool carried = false;
  for (const QString& name : fonts.entryList({"*.ttf"}, QDir::Files)) {
    carried = QFontDatabase::addApplicationFont(fonts.filePath(name)) >= 0 || carried;
  }
  if (carried) arialFamily = QStringLiteral("Liberation Sans");
}

// In a Wayland session that also runs an X server (Xwayland), the program
// takes its windows to X11, where a program may place its windows and the
// window manager honours modality and stacking; unless the user chose a
// platform.
void PreferX11WhereBothRun() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
}

}  // namespace

// The program reads no arguments, so Qt is handed none of the user's
// either (no -platform, -display or -style): only the program's name.
ApplicationPeer::ApplicationPeer(int& /*argc*/, char** argv) : argv_{argv[0], nullptr} {
  // The forms rescale themselves to the screen's density.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  PreferX11WhereBothRun();
  app_ = std::make_unique<QApplication>(argc_, argv_.data());
  ChooseArialFamily();
  QApplication::setStyle(QStyleFactory::create("Windows"));
  QApplication::setPalette(QApplication::style()->standardPalette());
  // The program ends when it says so, not when its last window goes.
  QApplication::setQuitOnLastWindowClosed(false);
}

// On Wayland, Qt 6.4 now and then hangs while it takes down its connection
// to the compositor (its event thread waits for a read that never comes),
// and the program would never end. Its windows are gone by now, and the
// process ends without that.
ApplicationPeer::~ApplicationPeer() {
  // NOLINTNEXTLINE(bugprone-unused-return-value): left to the end of the process
  if (QGuiApplication::platformName().startsWith("wayland")) static_cast<void>(app_.release());
}

void ApplicationPeer::SetDefaultFont(const TFont& font) { QApplication::setFont(ToQFont(font)); }

void ApplicationPeer::SetIcon(const char* const* xpm) {
  QApplication::setWindowIcon(QIcon(QPixmap(xpm)));
}

bool ApplicationPeer::WaitForMessages() {
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return true;
}

void ApplicationPeer::Wake() { QCoreApplication::eventDispatcher()->wakeUp(); }

// Qt's own ExcludeUserInputEvents would only put the user's input off until
// the next loop, which the run's closing message is: an Enter typed during
// the run would press its OK. So everything is handled, and the user's
// input is thrown away on the way.
void ApplicationPeer::ProcessDesktopMessages() {
  const DropUserInput drop;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void AnswerDesktopFor(int milliseconds) {
  const DropUserInput drop;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// The forms' screen is the part of it that windows get: a window that
// covers the whole screen would lie under the desktop's panels, its
// buttons out of the mouse's reach.
int ApplicationPeer::ScreenWidth() const { return WorkArea().width(); }

int ApplicationPeer::ScreenHeight() const { return WorkArea().height(); }

int ApplicationPeer::PixelsPerInch() const {
  return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
}

TSize ApplicationPeer::TextExtent(const TFont& font, const std::string& text) const {
  const QFontMetrics metrics(ToQFont(font));
  return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

std::unique_ptr<ws::MessageWindowPeer> ApplicationPeer::ShowMessage(const MessageRequest& request) {
  return std::make_unique<MessageWindowPeer>(request);
}

}  // namespace vcl::qt
