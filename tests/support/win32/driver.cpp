// The test driver on the Win32 widget set: mouse and key messages sent or
// posted to the native controls, then the messages they cause processed,
// as the message loop would.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/driver.h"
#include "support/win32/driver_win32.h"
#include "support/win32/pending_messages.h"
#include "vcl/win32/win32peer.h"

namespace testdriver {

using testsupport::ProcessPendingMessages;

namespace {

HWND WindowOf(const vcl::TControl& control) { return static_cast<HWND>(control.Peer().Handle()); }

UINT VirtualKey(Key key) {
  switch (key) {
    case Key::kTab:
    case Key::kShiftTab:
      return VK_TAB;
    case Key::kReturn:
    case Key::kEnter:
      return VK_RETURN;
    case Key::kEscape:
      return VK_ESCAPE;
    case Key::kUp:
      return VK_UP;
    case Key::kDown:
      return VK_DOWN;
  }
  return 0;
}

LPARAM At(POINT point) { return MAKELPARAM(point.x, point.y); }

POINT Centre(const RECT& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// A press and a release of the left button, at a point of the window.
void ClickAt(HWND hwnd, POINT point) {
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(point));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, At(point));
}

// Where a line of a list box is shown, in its client coordinates.
POINT CentreOfLine(HWND list, int index) {
  RECT line{};
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&line));
  return Centre(line);
}

// A key pressed and released in a window, posted as the keyboard would.
void PostKey(HWND hwnd, UINT vk) {
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  PostMessageW(hwnd, WM_KEYDOWN, vk, static_cast<LPARAM>(1 | scan << 16));
  PostMessageW(hwnd, WM_KEYUP, vk, static_cast<LPARAM>(1 | scan << 16 | 3u << 30));
}

// A key pressed with Shift held, or not.
void HoldShift(bool down) {
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_SHIFT] = down ? 0x80 : 0;
  SetKeyboardState(state);
}

std::map<UINT_PTR, std::function<void()>>& Actions() {
  static std::map<UINT_PTR, std::function<void()>> actions;
  return actions;
}

void CALLBACK RunAction(HWND /*hwnd*/, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
  KillTimer(nullptr, id);
  auto found = Actions().find(id);
  if (found == Actions().end()) return;
  const std::function<void()> action = std::move(found->second);
  Actions().erase(found);
  action();
}

std::string TextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return vcl::win32::Utf8(text);
}

// Stops the walk at the first message window; `found` points to where it
// goes. A Windows callback, so stdcall on 32-bit Windows: a lambda would
// not do.
BOOL CALLBACK FindMessageWindow(HWND hwnd, LPARAM found) {
  if (vcl::win32::ClassName(hwnd) != vcl::win32::kMessageClass) return TRUE;
  *vcl::win32::FromNumber<HWND*>(found) = hwnd;
  return FALSE;
}

// Collects the texts of a window's buttons.
BOOL CALLBACK AddButtonText(HWND hwnd, LPARAM texts) {
  if (lstrcmpiW(vcl::win32::ClassName(hwnd).c_str(), L"Button") == 0) {
    vcl::win32::FromNumber<std::vector<std::string>*>(texts)->push_back(TextOf(hwnd));
  }
  return TRUE;
}

Frame FrameOfWindow(HWND hwnd) {
  RECT outer;
  GetWindowRect(hwnd, &outer);
  RECT client;
  GetClientRect(hwnd, &client);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  const auto classStyle = static_cast<DWORD>(GetClassLongPtrW(hwnd, GCL_STYLE));
  return {{outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top},
          {client.right, client.bottom},
          (style & WS_THICKFRAME) == 0,
          (style & WS_MINIMIZEBOX) != 0,
          (style & WS_MAXIMIZEBOX) != 0,
          (style & WS_SYSMENU) != 0 && (classStyle & CS_NOCLOSE) == 0,
          (exStyle & WS_EX_TOPMOST) != 0};
}

}  // namespace

HWND OwnMessageWindow() {
  HWND window = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMessageWindow, reinterpret_cast<LPARAM>(&window));
  return window;
}

// The screen is the one Wine shows on (scripts/wine-tests: 1024 x 768 at
// 120 pixels per inch).
void PrepareScreen() {}

void Click(vcl::TControl& control) {
  HWND hwnd = WindowOf(control);
  RECT client;
  GetClientRect(hwnd, &client);
  ClickAt(hwnd, Centre(client));
  ProcessPendingMessages();
}

void PressKey(vcl::TControl& target, Key key) {
  HWND hwnd = WindowOf(target);
  if (dynamic_cast<vcl::TForm*>(&target) != nullptr) {
    // A key pressed in a window goes to its control with the focus.
    if (vcl::TControl* focused = static_cast<vcl::TForm&>(target).ActiveControl()) {
      hwnd = WindowOf(*focused);
    }
  }
  HoldShift(key == Key::kShiftTab);
  PostKey(hwnd, VirtualKey(key));
  ProcessPendingMessages();
  HoldShift(false);
}

void TypeText(vcl::TControl& control, const std::string& text) {
  HWND hwnd = WindowOf(control);
  for (wchar_t unit : vcl::win32::Wide(text)) PostMessageW(hwnd, WM_CHAR, unit, 1);
  ProcessPendingMessages();
}

void ClickLine(vcl::TDirectoryListBox& list, int index) {
  HWND hwnd = WindowOf(list);
  ClickAt(hwnd, CentreOfLine(hwnd, index));
  ProcessPendingMessages();
}

void DoubleClickLine(vcl::TDirectoryListBox& list, int index) {
  HWND hwnd = WindowOf(list);
  const POINT at = CentreOfLine(hwnd, index);
  // A double click follows a click: press, release, double click, release.
  ClickAt(hwnd, at);
  SendMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, At(at));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, At(at));
  ProcessPendingMessages();
}

void ChooseLine(vcl::TDriveComboBox& box, int index, Key close) {
  // F4 opens the drop-down list.
  HWND hwnd = WindowOf(box);
  PostKey(hwnd, VK_F4);
  ProcessPendingMessages();
  auto row = static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
  for (; row < index; ++row) PostKey(hwnd, VK_DOWN);
  for (; row > index; --row) PostKey(hwnd, VK_UP);
  PostKey(hwnd, VirtualKey(close));
  ProcessPendingMessages();
}

void CloseByCloseBox(vcl::TForm& form) {
  SendMessageW(WindowOf(form), WM_SYSCOMMAND, SC_CLOSE, 0);
  ProcessPendingMessages();
}

void Minimise(vcl::TForm& form) {
  SendMessageW(WindowOf(form), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ProcessPendingMessages();
}

bool Minimised(const vcl::TForm& form) { return IsIconic(WindowOf(form)) != FALSE; }

void PressKeyInMessageWindow(Key key) {
  HWND window = OwnMessageWindow();
  ASSERT_NE(window, nullptr) << "no message window";
  // The key goes to the window's control with the focus, its OK button.
  HWND focus = GetFocus();
  PostKey(focus != nullptr && GetAncestor(focus, GA_ROOT) == window ? focus : window,
          VirtualKey(key));
  ProcessPendingMessages();
}

Picture Grab(const vcl::TControl& control) {
  HWND hwnd = WindowOf(control);
  RECT client;
  GetClientRect(hwnd, &client);
  Picture picture{client.right, client.bottom, {}};
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, picture.height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The control paints itself into the bitmap.
  SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      picture.pixels.push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    }
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return picture;
}

Frame FrameOf(const vcl::TForm& form) { return FrameOfWindow(WindowOf(form)); }

bool Usable(const vcl::TForm& form) { return IsWindowEnabled(WindowOf(form)) != FALSE; }

MessageWindowView SeeMessageWindow() {
  HWND window = OwnMessageWindow();
  if (window == nullptr) {
    ADD_FAILURE() << "no message window";
    return {};
  }
  MessageWindowView view{TextOf(window), FrameOfWindow(window), {}};
  EnumChildWindows(window, AddButtonText, reinterpret_cast<LPARAM>(&view.buttons));
  return view;
}

void Later(std::function<void()> action, int milliseconds) {
  const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(milliseconds), RunAction);
  Actions()[id] = std::move(action);
}

}  // namespace testdriver
