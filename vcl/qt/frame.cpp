#include "vcl/qt/frame.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vcl::qt {

namespace {

// The X11 connection where the windows are X11 windows; null elsewhere
// (the offscreen platform of the tests answers the question with null).
xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != "xcb") return nullptr;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

bool OnWayland() { return QGuiApplication::platformName().startsWith("wayland"); }

// On Wayland the title bar is Qt's own, and its minimise box minimises the
// native window without telling the widget; the window comes back from
// there as from any other minimise.
void BringBackFromMinimiseBox(QWidget* window) {
  constexpr const char* kWatched = "naltepMinimiseWatched";
  if (!OnWayland() || window->windowHandle() == nullptr || window->property(kWatched).toBool()) {
    return;
  }
  window->setProperty(kWatched, true);
  QObject::connect(window->windowHandle(), &QWindow::windowStateChanged, window,
                   [window](Qt::WindowState state) {
                     if (state == Qt::WindowMinimized) BringBack(window);
                   });
}

// An atom stays the X server's for as long as the connection lasts, so
// each name is asked for once: every question is a round trip.
xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name) {
  static std::map<std::string, xcb_atom_t> known;
  if (const auto found = known.find(name); found != known.end()) return found->second;
  const auto cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  if (!reply) return XCB_ATOM_NONE;
  return known[name] = reply->atom;
}

// The values of a 32-bit property; empty when the window has none.
std::vector<uint32_t> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                               xcb_atom_t type) {
  const auto cookie = xcb_get_property(connection, 0, window, name, type, 0, 1024);
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
  const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
      &std::free);
  return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

// _NET_FRAME_EXTENTS of an X11 window: left, right, top, bottom. A window
// manager that offers to tell them for a window not yet shown is asked, and
// answered within a second; nothing without such a window manager.
std::optional<QMargins> WindowManagerExtents(QWidget* window) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
  auto read = [&]() -> std::optional<QMargins> {
    const std::vector<uint32_t> v = Property(connection, id, extents, XCB_ATOM_CARDINAL);
    if (v.size() != 4) return std::nullopt;
    return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                    static_cast<int>(v[3]));
  };
  if (auto known = read()) return known;
  // A window manager that did not answer for this window once, or cannot
  // be asked, is not asked again: every question is a round trip to the X
  // server, and an unanswered one waits its full second.
  constexpr const char* kNotAsked = "naltepFrameNotAsked";
  if (window->property(kNotAsked).toBool()) return std::nullopt;
  window->setProperty(kNotAsked, true);

  const xcb_window_t root = RootOf(connection, id);
  const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const std::vector<uint32_t> supported =
      Property(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  if (std::find(supported.begin(), supported.end(), request) == supported.end()) {
    return std::nullopt;
  }
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  // Asked every millisecond: the answer comes within one or two.
  for (int waited = 0; waited < 1000; ++waited) {
    if (auto answered = read()) return answered;
    QThread::msleep(1);
  }
  return std::nullopt;
}

// A window placed before its frame was known: where it was asked to be
// and the frame it was placed with.
struct Placement {
  QPointer<QWidget> window;
  QPoint place;
  QMargins assumed;
};

std::map<xcb_window_t, Placement>& Unframed() {
  static std::map<xcb_window_t, Placement> placements;
  return placements;
}

void PlaceAgain(xcb_window_t id) {
  const auto found = Unframed().find(id);
  if (found == Unframed().end()) return;
  const Placement placement = found->second;
  Unframed().erase(found);
  QWidget* window = placement.window;
  if (window == nullptr) return;
  const std::optional<QMargins> frame = WindowManagerExtents(window);
  if (!frame || *frame == placement.assumed) return;
  const QRect area = WorkArea();
  const QSize assumedOuter = window->size().grownBy(placement.assumed);
  QPoint place = placement.place;
  if (assumedOuter == area.size()) {
    const QSize client = area.size().shrunkBy(*frame);
    if (window->minimumSize() == window->maximumSize()) {
      window->setFixedSize(client);
    } else {
      window->resize(client);
    }
  } else if (place == QPoint((area.width() - assumedOuter.width()) / 2,
                             (area.height() - assumedOuter.height()) / 2)) {
    const QSize outer = window->size().grownBy(*frame);
    place = {(area.width() - outer.width()) / 2, (area.height() - outer.height()) / 2};
  }
  MoveFrame(window, place.x(), place.y());
}

// Watches for the frame that a window manager tells once it has framed a
// window, and places such a window again.
class FrameWatch : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
    if (type != "xcb_generic_event_t" || Unframed().empty()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || notify->atom != Atom(connection, "_NET_FRAME_EXTENTS")) {
      return false;
    }
    const auto found = Unframed().find(notify->window);
    if (found != Unframed().end() && found->second.window != nullptr) {
      const xcb_window_t id = notify->window;
      QTimer::singleShot(0, found->second.window, [id] { PlaceAgain(id); });
    }
    return false;
  }
};

void PlaceOnceFramed(QWidget* window, QPoint place, QMargins assumed) {
  static FrameWatch* watch = nullptr;
  if (watch == nullptr) {
    watch = new FrameWatch;
    qApp->installNativeEventFilter(watch);
  }
  Unframed()[static_cast<xcb_window_t>(window->winId())] = {window, place, assumed};
}

// Set on a window while a modal window blocks it.
constexpr const char* kBlocked = "naltepBlocked";

// Set on a modal window from its showing until it is active: until then an
// activation of another window is the compositor's, not the user's.
constexpr const char* kShownAnew = "naltepShownAnew";

// Brings a modal window back the moment the window manager minimised it
// (with it, the window manager may have minimised the windows it belongs
// to), and whenever another window of the program is activated while it is
// out of sight. On Wayland a program cannot tell whether its window is
// covered: a full-screen window that the user clicks may rise above the
// modal window it waits for, so the modal window is shown anew whenever a
// window that it blocks is activated (once, until it is active again).
class KeepInSightFilter : public QObject {
 public:
  static constexpr const char* kName = "KeepInSight";

  explicit KeepInSightFilter(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kName);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool minimised =
        watched == window_ && event->type() == QEvent::WindowStateChange && OutOfSight();
    const bool otherActivated =
        watched != window_ && event->type() == QEvent::WindowActivate && OutOfSight();
    auto* other = qobject_cast<QWidget*>(watched);
    // Qt tells a window when a modal window blocks it and when no longer.
    if (other != nullptr && other->isWindow() &&
        (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)) {
      other->setProperty(kBlocked, event->type() == QEvent::WindowBlocked);
    }
    const bool blocked = other != nullptr && other->isWindow() && other != window_ &&
                         other->property(kBlocked).toBool() &&
                         event->type() == QEvent::WindowActivate;
    const bool blockedActivated = OnWayland() && blocked && !window_->property(kShownAnew).toBool();
    if (watched == window_ && event->type() == QEvent::WindowActivate) {
      window_->setProperty(kShownAnew, false);
    }
    if (minimised || otherActivated || blockedActivated) BringBack(window_);
    if (watched == window_ && event->type() == QEvent::Show) {
      window_->setProperty(kShownAnew, true);
      BringBackFromMinimiseBox(window_);
    }
    return false;
  }

 private:
  bool OutOfSight() const { return window_->isMinimized() || !window_->isVisible(); }

  QWidget* window_;
};

}  // namespace

QMargins FrameMargins(QWidget* window) {
  if (auto extents = WindowManagerExtents(window)) return *extents;
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

QRect WorkArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

void MoveFrame(QWidget* window, int left, int top) {
  const std::optional<QMargins> told = WindowManagerExtents(window);
  const QMargins frame = told ? *told : FrameMargins(window);
  const QPoint origin = WorkArea().topLeft();
  // Qt moves a shown window by the frame it knows of, which is none until
  // the window manager has framed it.
  const QPoint known = window->geometry().topLeft() - window->pos();
  window->move(origin.x() + left + frame.left() - known.x(),
               origin.y() + top + frame.top() - known.y());
  if (!told && X11Connection() != nullptr) PlaceOnceFramed(window, {left, top}, frame);
}

void BringBack(QWidget* window) {
  QTimer::singleShot(0, window, [window] {
    // A Wayland compositor hides a minimised window until the user brings
    // it back, and a program cannot ask it to; a new surface it shows.
    if (OnWayland() && window->isVisible()) window->hide();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (window->windowHandle() != nullptr)
      window->windowHandle()->setWindowState(Qt::WindowNoState);
    ShowWindow(window);
    window->raise();
    window->activateWindow();
  });
}

void ShowWindow(QWidget* window) {
  if (OnWayland() && window->geometry() == WorkArea()) {
    window->showFullScreen();
  } else {
    window->show();
  }
  BringBackFromMinimiseBox(window);
}

void KeepInSight(QWidget* window, bool keep) {
  // Found by its name: without a meta-object of its own, a search by its
  // class would find any child.
  auto* filter = window->findChild<QObject*>(KeepInSightFilter::kName, Qt::FindDirectChildrenOnly);
  if (keep && filter == nullptr) {
    qApp->installEventFilter(new KeepInSightFilter(window));
  } else if (!keep) {
    delete filter;
  }
}

}  // namespace vcl::qt
