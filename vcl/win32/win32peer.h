// What the peers of the Win32 widget set share: text, font and colour
// conversions, the native window each one owns, the windows that hold
// controls, and the message loop.
#pragma once

#include <string>
#include <vector>

#include "vcl/application.h"
#include "vcl/widgetset.h"
#include "vcl/win32/accessible.h"
#include "win/windows/api.h"
#include "win/windows/text.h"

namespace vcl::win32 {

// A handle or pointer that a message or a window's data carries as a number.
template <class T>
T FromNumber(LONG_PTR value) {
  return reinterpret_cast<T>(value);  // NOLINT(performance-no-int-to-ptr)
}

// UTF-8 in the program, UTF-16 in the calls, converted as win/ converts.
// Every text a window shows is valid UTF-8 (the program's own, and the
// names win/ hands back); one that is not would show as nothing.
inline std::wstring Wide(const std::string& text) {
  return win::internal::Wide(text).value_or(std::wstring());
}
using win::internal::Utf8;

// A font as a GDI font: Arial at its pixel height (the character height,
// as the forms store it). The widget set keeps each one until it ends.
HFONT FontHandle(const TFont& font);
// Text measured on the screen in a font: the screen's device context with
// the font selected, both given back when it ends.
class ScreenText {
 public:
  explicit ScreenText(HFONT font);
  ~ScreenText();
  ScreenText(const ScreenText&) = delete;
  ScreenText& operator=(const ScreenText&) = delete;

  HDC Dc() const { return dc_; }
  // The height of a line of the font (its character cell).
  int LineHeight() const;

 private:
  HDC dc_;
  HGDIOBJ old_;
};
COLORREF ToColorRef(TColor color);
// A brush of a colour, kept like the fonts.
HBRUSH ColorBrush(TColor color);

// A call that makes what the widget set cannot work without (a window
// class, a window, a font): hands back its result, and when that is null
// throws std::runtime_error naming the call and Windows' error code
// (GetLastError), so that the failure shows where it happened.
[[noreturn]] void FailedCall(const char* call, DWORD error = GetLastError());
template <class T>
T Checked(T result, const char* call) {
  if (!result) FailedCall(call);
  return result;
}

// The module's instance and the window classes of the widget set, each
// with its window procedure; the application peer registers them
// (application.cpp). A form, its controls' notifications and its
// background are form.cpp's, the gauge is painted in controls.cpp, and the
// message window is messageform.cpp's.
HINSTANCE Instance();
extern const wchar_t kFormClass[];
LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
extern const wchar_t kGaugeClass[];
LRESULT CALLBACK GaugeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
extern const wchar_t kMessageClass[];
LRESULT CALLBACK MessageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The name of a window's class.
std::wstring ClassName(HWND hwnd);

// Every native control of a peer carries this in its user data, so that the
// window holding it finds the peer of a notification, a colour request or
// an owner-drawn item.
class NativeControl : public AccessibleSource {
 public:
  ~NativeControl() override = default;
  NativeControl(const NativeControl&) = delete;
  NativeControl& operator=(const NativeControl&) = delete;

  HWND Window() const { return hwnd_; }
  // A notification (WM_COMMAND) of the control.
  virtual void Command(int /*code*/) {}
  virtual void DrawItem(const DRAWITEMSTRUCT& /*item*/) {}
  // Enter pressed in the control: true when the control took it, false
  // when it belongs to the control's window.
  virtual bool HandleEnter() { return false; }
  // Whether Esc belongs to the control (an open drop-down list).
  virtual bool WantsEscape() const { return false; }
  // Colours for WM_CTLCOLOR*: the text and the background.
  virtual HBRUSH Colors(HDC dc);
  TAccessibility Accessibility() const override { return accessibility_; }

  static NativeControl* Of(HWND hwnd);

 protected:
  NativeControl() = default;
  // Makes the native window: a child of `parent` of the given class and style.
  void CreateChild(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent);
  // Takes a window made elsewhere as the peer's own.
  void Adopt(HWND hwnd);
  // Lets go of the window before the peer goes, and destroys it.
  void DestroyNative();
  void SetFontColor(const TFont& font) { font_ = font; }
  void SetBackground(TColor color) { color_ = color; }
  const TFont& font() const { return font_; }
  // Keeps what the reader is told, and tells the reader of a new name.
  void SetAccessible(const TAccessibility& accessibility);

 private:
  HWND hwnd_ = nullptr;
  TFont font_;
  TColor color_ = TColor::clBtnFace;
  TAccessibility accessibility_;
};

class LabelPeer;

// A window that holds controls (a form, a group box). It paints
// its background and the labels on it, which have no window of their own.
class Container {
 public:
  virtual ~Container() = default;
  virtual HWND ClientWindow() const = 0;

  void AddLabel(LabelPeer* label) { labels_.push_back(label); }
  void RemoveLabel(LabelPeer* label);
  // Paints the background and every visible label, in their order.
  void Paint(HDC dc, const RECT& area) const;
  // The labels a reader is to know of: visible, and no decoration.
  std::vector<AccessiblePart> LabelParts() const;

 protected:
  void SetBackgroundColor(TColor color);

 private:
  TColor background_ = TColor::clBtnFace;
  std::vector<LabelPeer*> labels_;
};

// The container a peer's controls go into.
Container& ContainerOf(ws::ControlPeer& parent);

// What a window that holds controls does with the messages of its
// controls: true when the message was one of theirs, with its result.
bool HandleControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// The peer of one native control: what every control does.
template <class Base>
class Peer : public Base, public NativeControl {
 public:
  ~Peer() override { DestroyNative(); }

  void SetBounds(const TRect& r) override {
    MoveWindow(Window(), r.Left, r.Top, r.Width, r.Height, TRUE);
  }
  void SetVisible(bool visible) override { ShowWindow(Window(), visible ? SW_SHOWNA : SW_HIDE); }
  void SetEnabled(bool enabled) override { EnableWindow(Window(), enabled ? TRUE : FALSE); }
  void SetText(const std::string& text) override { SetWindowTextW(Window(), Wide(text).c_str()); }
  void SetFont(const TFont& font) override {
    SetFontColor(font);
    SendMessageW(Window(), WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font)), TRUE);
  }
  void SetColor(TColor color) override {
    SetBackground(color);
    InvalidateRect(Window(), nullptr, TRUE);
  }
  void SetFocus() override;
  bool Focused() const override;
  bool Showing() const override { return IsWindowVisible(Window()) != FALSE; }
  void* Handle() const override { return Window(); }
  void SetAccessibility(const TAccessibility& accessibility) override {
    SetAccessible(accessibility);
  }
};

// Focus in a form that may not be the active window. Windows keeps a focus
// only for the active window, so the form keeps the control that has the
// focus in it while it is not active; giving the focus back when the form
// is active again is the neutral form's (TForm::Activated).
void FocusControl(HWND control);
bool ControlFocused(HWND control);

template <class Base>
void Peer<Base>::SetFocus() {
  FocusControl(Window());
}

template <class Base>
bool Peer<Base>::Focused() const {
  return ControlFocused(Window());
}

// Handles one message taken from the queue, as the message loop does: keys
// that the neutral core acts on are taken out before the native controls
// see them.
void HandleLoopMessage(MSG& msg);
// Wakes a loop that waits for a message.
void WakeLoop();

// The program's windows that `except` does not own, disabled while it is
// modal; EnableWindows gives them back and activates the one that was active.
struct DisabledWindows {
  std::vector<HWND> windows;
  HWND active = nullptr;
};
DisabledWindows DisableOtherWindows(HWND except);
void EnableWindows(DisabledWindows& disabled);

// The program's icon for a window; null when none is set.
HICON ProgramIcon(bool small);
// The answer to WM_GETICON: the window's own icon, else the program's. A
// window without an icon of its own (a dialog frame, a message window)
// shows none in its title bar, where Windows draws only the icon set on the
// window; the window manager, the task switcher and Wine, which ask this
// question, show the program's icon for it.
LRESULT WindowIcon(HWND hwnd, WPARAM type, LPARAM dpi);

// The form window of a top-level window of ours, for the key rules.
class FormWindow {
 public:
  virtual ~FormWindow() = default;
  virtual bool KeyDown(TKey key) = 0;
  virtual HWND SavedFocus() const = 0;
  virtual void SaveFocus(HWND control) = 0;
  static FormWindow* Of(HWND root);
};

}  // namespace vcl::win32
