// The test driver: what the window tests do to the program's windows, as a
// user would, on whichever widget set the tests are built with. Clicks and
// keys go to the native controls and come back through the widget set, as
// real ones do. What a control shows is read from the control itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vcl/controls.h"
#include "vcl/filectrl.h"
#include "vcl/form.h"

namespace testdriver {

enum class Key { kTab, kShiftTab, kReturn, kEnter, kEscape, kUp, kDown };

// Sets the platform up for window tests, unless the environment already
// names one: a screen of 1024 x 768 at 120 pixels per inch, no display.
void PrepareScreen();

// A mouse click in the middle of a control.
void Click(vcl::TControl& control);
// A key pressed in a window (it goes to the control that has the focus) or
// in a control.
void PressKey(vcl::TControl& target, Key key);
// Characters typed into a control.
void TypeText(vcl::TControl& control, const std::string& text);
// A click, or a double click, on a line of the directory list.
void ClickLine(vcl::TDirectoryListBox& list, int index);
void DoubleClickLine(vcl::TDirectoryListBox& list, int index);
// Opens the drive box's drop-down list, moves the highlight to a line with
// the arrow keys and closes the list with `close`: Enter chooses the line,
// Esc leaves the box as it was.
void ChooseLine(vcl::TDriveComboBox& box, int index, Key close = Key::kReturn);
// The window's close box.
void CloseByCloseBox(vcl::TForm& form);
// The window minimised as a window manager does it, whether or not the
// window offers that; then the messages that follow are handled.
void Minimise(vcl::TForm& form);
bool Minimised(const vcl::TForm& form);
// A key pressed in the message window on the screen (one shown by the
// widget set, not answered by the tests' handler); a failure without one.
void PressKeyInMessageWindow(Key key);

// What a control shows, as it paints itself: rows from the top, each pixel
// 0xRRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x));
  }
};
Picture Grab(const vcl::TControl& control);

// A window's frame as the window system has it: its outer bounds on the
// screen, the client area inside, and what the frame offers the user.
struct Frame {
  vcl::TRect bounds;
  vcl::TSize client;
  bool fixedSize = false;  // no border to drag
  bool minimiseBox = false;
  bool maximiseBox = false;
  bool closeBox = false;
  bool stayOnTop = false;  // above the windows of other programs
};
Frame FrameOf(const vcl::TForm& form);
// Whether the user can use the window now: no modal window of the program
// keeps it waiting.
bool Usable(const vcl::TForm& form);

// The program's message window on the screen, as the user sees it; a
// failure, and an empty view, without one. Message windows of other
// programs on the same screen are not the program's.
struct MessageWindowView {
  std::string caption;
  Frame frame;
  std::vector<std::string> buttons;  // their texts
};
MessageWindowView SeeMessageWindow();

// Runs `action` from the message loop after `milliseconds`.
void Later(std::function<void()> action, int milliseconds = 0);

}  // namespace testdriver
