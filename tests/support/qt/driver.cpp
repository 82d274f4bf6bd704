// The test driver on the Qt widget set: QTest's mouse and key events on the
// native widgets.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "support/driver.h"
#include "vcl/qt/messageform.h"

namespace testdriver {

namespace {

QWidget* WidgetOf(const vcl::TControl& control) {
  // The cast is unchecked: the handle must be a QWidget, and callers that cast further to
  // QListView or QComboBox rely on the control's type in the same way.
  return static_cast<QWidget*>(control.Peer().Handle());
}

Qt::Key QtKey(Key key) {
  switch (key) {
    case Key::kTab:
      return Qt::Key_Tab;
    case Key::kShiftTab:
      // Qt has a key of its own for Shift+Tab, so no modifier needs to be passed along.
      return Qt::Key_Backtab;
    case Key::kReturn:
      return Qt::Key_Return;
    case Key::kEnter:
      return Qt::Key_Enter;
    case Key::kEscape:
      return Qt::Key_Escape;
    case Key::kUp:
      return Qt::Key_Up;
    case Key::kDown:
      return Qt::Key_Down;
  }
  return Qt::Key_unknown;
}

QPoint CentreOfLine(QListView* list, int index) {
  // The rectangle is in viewport coordinates, so clicks at this point must go to the list's
  // viewport(), not to the list widget.
  return list->visualRect(list->model()->index(index, 0)).center();
}

// The message window the widget set shows, if there is one.
QWidget* MessageWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // topLevelWidgets() lists hidden windows too, hence the visibility check.
    if (window->isVisible() && qobject_cast<vcl::qt::MessageWindowDialog*>(window) != nullptr) {
      return window;
    }
  }
  return nullptr;
}

Frame FrameOfWindow(const QWidget* window) {
  const QRect outer = window->frameGeometry();
  const Qt::WindowFlags flags = window->windowFlags();
  // The values must follow the order of Frame's members, since swapped bools would still compile.
  // A window counts as fixed when its minimum and maximum sizes are equal, which is what
  // setFixedSize() brings about.
  return {{outer.x(), outer.y(), outer.width(), outer.height()},
          {window->width(), window->height()},
          window->minimumSize() == window->maximumSize(),
          flags.testFlag(Qt::WindowMinimizeButtonHint),
          flags.testFlag(Qt::WindowMaximizeButtonHint),
          flags.testFlag(Qt::WindowCloseButtonHint),
          flags.testFlag(Qt::WindowStaysOnTopHint)};
}

}  // namespace

void PrepareScreen() {
  // CTest names the screen (tests/CMakeLists.txt); when the test list is
  // read at build time, or a test program is started by hand, the usual one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    // Qt reads this variable when the application object is constructed, so it has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" NALTEP_TEST_SCREEN);
  }
}

void Click(vcl::TControl& control) { QTest::mouseClick(WidgetOf(control), Qt::LeftButton); }

void PressKey(vcl::TControl& target, Key key) {
  QWidget* widget = WidgetOf(target);
  // A key for a form goes to the child that holds the form's focus, or to the form itself when no
  // child does. Other controls get the key directly, focused or not.
  if (dynamic_cast<vcl::TForm*>(&target) != nullptr && widget->focusWidget() != nullptr) {
    widget = widget->focusWidget();
  }
  QTest::keyClick(widget, QtKey(key));
}

void TypeText(vcl::TControl& control, const std::string& text) {
  QTest::keyClicks(WidgetOf(control), QString::fromStdString(text));
}

void ClickLine(vcl::TDirectoryListBox& list, int index) {
  auto* widget = static_cast<QListView*>(WidgetOf(list));
  QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, CentreOfLine(widget, index));
}

void DoubleClickLine(vcl::TDirectoryListBox& list, int index) {
  auto* widget = static_cast<QListView*>(WidgetOf(list));
  // Worked out once, before the first click, so that all the events land on the same spot even if
  // that click changes the list.
  const QPoint at = CentreOfLine(widget, index);
  // A double click follows a click: press, release, double click, release.
  QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget->viewport(), Qt::LeftButton, {}, at);
}

void ChooseLine(vcl::TDriveComboBox& box, int index, Key close) {
  auto* widget = static_cast<QComboBox*>(WidgetOf(box));
  widget->showPopup();
  QAbstractItemView* list = widget->view();
  // Starts from the highlighted row, or from -1 when there is none. From row 0 to row 2 this
  // presses Down twice; the second loop then reads the row afresh and has nothing to do. From row
  // 3 to row 1 only the second loop runs, pressing Up twice.
  for (int row = list->currentIndex().row(); row < index; ++row) {
    QTest::keyClick(list, Qt::Key_Down);
  }
  for (int row = list->currentIndex().row(); row > index; --row) {
    QTest::keyClick(list, Qt::Key_Up);
  }
  QTest::keyClick(list, QtKey(close));
}

void CloseByCloseBox(vcl::TForm& form) {
  // What the window system sends when its close box is clicked.
  QWindow* window = WidgetOf(form)->windowHandle();
  // A failed ASSERT leaves only this function; the calling test runs on.
  ASSERT_NE(window, nullptr) << "a window that was never shown has no close box";
  QCloseEvent event;
  QCoreApplication::sendEvent(window, &event);
}

void Minimise(vcl::TForm& form) {
  QWidget* window = WidgetOf(form);
  // Adding the flag keeps the other state bits, such as maximised, for when the window is
  // restored.
  window->setWindowState(window->windowState() | Qt::WindowMinimized);
  QCoreApplication::processEvents();
}

bool Minimised(const vcl::TForm& form) { return WidgetOf(form)->isMinimized(); }

void PressKeyInMessageWindow(Key key) {
  QWidget* window = MessageWindow();
  ASSERT_NE(window, nullptr) << "no message window";
  QTest::keyClick(window, QtKey(key));
}

Picture Grab(const vcl::TControl& control) {
  const QImage image = WidgetOf(control)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  Picture picture{image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y) {
    // pixel() returns the alpha byte on top, so white reads 0xFFFFFFFF; the mask leaves 0xFFFFFF.
    // Going row by row gives the order that Picture::At() indexes.
    for (int x = 0; x < image.width(); ++x) picture.pixels.push_back(image.pixel(x, y) & 0xFFFFFFu);
  }
  return picture;
}

Frame FrameOf(const vcl::TForm& form) { return FrameOfWindow(WidgetOf(form)); }

bool Usable(const vcl::TForm& form) {
  const QWidget* widget = WidgetOf(form);
  if (!widget->isEnabled()) return false;
  // A modal window keeps every window waiting except itself and the
  // windows it owns.
  const QWindow* modal = QGuiApplication::modalWindow();
  // Walks from the window up through its owners. Meeting the modal window on the way means the
  // window is that one or belongs to it.
  for (const QWindow* window = widget->windowHandle(); window != nullptr;
       window = window->transientParent()) {
    if (window == modal) return true;
  }
  // Reached when no owner matched: the window is usable only if nothing is modal. A setup window
  // behind its modal dialog ends here with false.
  return modal == nullptr;
}

MessageWindowView SeeMessageWindow() {
  const QWidget* window = MessageWindow();
  if (window == nullptr) {
    // The fatal ASSERT macros need a function returning void, so the failure is recorded here and
    // an empty view returned.
    ADD_FAILURE() << "no message window";
    return {};
  }
  MessageWindowView view{window->windowTitle().toStdString(), FrameOfWindow(window), {}};
  // The search includes nested children and follows the object tree, which need not be the order
  // on the screen.
  for (const QPushButton* button : window->findChildren<QPushButton*>()) {
    view.buttons.push_back(button->text().toStdString());
  }
  return view;
}

void Later(std::function<void()> action, int milliseconds) {
  // Needs a running event loop, and a modal window's own loop will do. An action for a dialog must
  // therefore be scheduled before the click that opens it, as that click may not return until the
  // dialog closes.
  QTimer::singleShot(milliseconds, std::move(action));
}

}  // namespace testdriver
