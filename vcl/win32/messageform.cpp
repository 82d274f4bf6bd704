/*
 * Shows a message in a topmost window with a single OK button, and returns without waiting for the
 * answer. The peer's constructor measures the text, builds the window around it and disables the
 * other windows. The window procedure finds the peer's data through the window's user data and
 * marks it done on OK or close. The caller learns of this through Dismissed, and the window itself
 * stays until the peer is destroyed.
 */
#include "vcl/win32/messageform.h"

#include <algorithm>

#include "vcl/screen.h"
#include "vcl/win32/win32peer.h"

namespace vcl::win32 {

namespace {

constexpr int kOkId = IDOK;

// What the window paints, and what a reader is told of it: a dialog named
// by its caption, its text, and its picture.
struct MessageWindow : AccessibleSource {
  HICON icon = nullptr;
  std::wstring text;
  // In client coordinates. Its top equals the margin, from which painting and the accessible parts
  // also place the icon.
  RECT textRect{};
  HFONT font = nullptr;
  // Set by OK or the close box and not reset, so one peer serves one message.
  bool done = false;
  TAccessibility accessibility;
  std::wstring iconName;

  TAccessibility Accessibility() const override { return accessibility; }
  std::vector<AccessiblePart> AccessibleParts() const override {
    std::vector<AccessiblePart> parts;
    if (icon != nullptr) {
      const int margin = textRect.top;
      const int size = GetSystemMetrics(SM_CXICON);
      parts.push_back(
          {TAccessibleRole::kImage, iconName, {margin, margin, margin + size, margin + size}});
    }
    parts.push_back({TAccessibleRole::kLabel, text, textRect});
    return parts;
  }
};

// Null until the constructor has stored the pointer, so messages sent during CreateWindowExW find
// no data. The pointer is a MessageWindow, not a NativeControl, so NativeControl::Of must not be
// used on this window.
MessageWindow* WindowData(HWND hwnd) {
  return FromNumber<MessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace

LRESULT CALLBACK MessageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageWindow* data = WindowData(hwnd);
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kOkId && data != nullptr) {
        data->done = true;
        WakeLoop();
      }
      return 0;
    // Not passed on to DefWindowProcW, which would destroy the window while the peer still holds
    // its handle.
    case WM_CLOSE:
      if (data != nullptr) data->done = true;
      WakeLoop();
      return 0;
    case WM_GETICON:
      return WindowIcon(hwnd, wParam, lParam);
    case WM_GETOBJECT:
      return AnswerGetObject(hwnd, wParam, lParam,
                             [](HWND window) -> AccessibleSource* { return WindowData(window); });
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      if (data != nullptr) {
        const int margin = data->textRect.top;
        if (data->icon != nullptr) DrawIcon(dc, margin, margin, data->icon);
        HGDIOBJ old = SelectObject(dc, data->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT rect = data->textRect;
        // The flags match those of the measurement in the constructor; otherwise the lines could
        // break differently and outgrow the rectangle.
        DrawTextW(dc, data->text.c_str(), static_cast<int>(data->text.size()), &rect,
                  DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, old);
      }
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// Returns true when the key is used up here. Enter and Esc both act as OK, and done is already set
// when SendMessageW returns.
bool PressMessageFormKey(HWND root, int key) {
  if (ClassName(root) != kMessageClass) return false;
  if (key == VK_RETURN || key == VK_ESCAPE) {
    SendMessageW(root, WM_COMMAND, kOkId, 0);
    return true;
  }
  return key == VK_TAB;  // there is only the one button
}

namespace {

// The window, the other windows disabled while it is shown, and what it
// paints; all of it goes with the peer.
class MessageWindowPeer : public ws::MessageWindowPeer {
 public:
  MessageWindowPeer(const MessageRequest& request, const TFont& font);
  ~MessageWindowPeer() override {
    // The other windows are enabled before this one goes, so that Windows can hand the activation
    // to one of them instead of to another program.
    EnableWindows(disabled_);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  // The window keeps the address of data_, so the peer must stay where it was made.
  MessageWindowPeer(const MessageWindowPeer&) = delete;
  MessageWindowPeer& operator=(const MessageWindowPeer&) = delete;

  bool Dismissed() const override { return data_.done; }

 private:
  MessageWindow data_;
  HWND hwnd_ = nullptr;
  DisabledWindows disabled_;
};

MessageWindowPeer::MessageWindowPeer(const MessageRequest& request, const TFont& font) {
  MessageWindow& data = data_;
  data.font = FontHandle(font);
  data.text = Wide(request.text);
  data.accessibility = MessageAccessibility(request);
  data.iconName = Wide(MessageIconName(request.icon));
  if (request.icon == MessageIcon::kStop) {
    data.icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_HAND));
  }

  // Sizes are given for 96 pixels per inch and scaled: at 144 the margin of 12 becomes 18 and the
  // button width of 75 becomes 113, rounded from 112.5.
  const int density = Screen::PixelsPerInch();
  const int margin = MulDiv(12, density, 96);
  const int gap = MulDiv(16, density, 96);
  const int buttonWidth = MulDiv(75, density, 96);
  const int buttonHeight = MulDiv(25, density, 96);
  const int iconSize = data.icon != nullptr ? GetSystemMetrics(SM_CXICON) : 0;

  // One line as long as it fits in half the screen's width, wrapped there.
  RECT text{0, 0, Screen::Width() / 2, 0};
  // DT_CALCRECT draws nothing; it sets the rectangle's right and bottom to the size the text
  // needs.
  DrawTextW(ScreenText(data.font).Dc(), data.text.c_str(), static_cast<int>(data.text.size()),
            &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);

  // At 96 pixels per inch with a 32-pixel icon the text starts at 12 + 32 + 16 = 60, without an
  // icon at 12.
  const int textLeft = margin + (iconSize > 0 ? iconSize + gap : 0);
  data.textRect = {textLeft, margin, textLeft + text.right, margin + text.bottom};
  const int rowHeight = std::max<int>(text.bottom, iconSize);
  const int clientWidth = std::max<int>(textLeft + text.right + margin, buttonWidth + 2 * margin);
  // For example 12 + 32 + 12 + 25 + 12 = 93 when the icon is taller than the text.
  const int clientHeight = margin + rowHeight + margin + buttonHeight + margin;

  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;

  hwnd_ = Checked(CreateWindowExW(exStyle, kMessageClass, Wide(request.caption).c_str(), style,
                                  (Screen::Width() - width) / 2, (Screen::Height() - height) / 2,
                                  width, height, nullptr, nullptr, Instance(), nullptr),
                  "CreateWindowExW");
  HWND hwnd = hwnd_;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&data));
  HWND ok = CreateWindowExW(
      0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
      (clientWidth - buttonWidth) / 2, clientHeight - margin - buttonHeight, buttonWidth,
      buttonHeight, hwnd, FromNumber<HMENU>(kOkId), Instance(), nullptr);
  if (ok == nullptr) {
    // No peer is made, so its window goes now.
    const DWORD error = GetLastError();
    DestroyWindow(hwnd);
    FailedCall("CreateWindowExW", error);
  }
  SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(data.font), FALSE);

  // Done only once both windows exist, so a failure above leaves no other window disabled.
  disabled_ = DisableOtherWindows(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(ok);
}

}  // namespace

// The caller must keep the peer while the message is to be seen: destroying it removes the window
// and enables the others again.
std::unique_ptr<ws::MessageWindowPeer> ShowMessageForm(const MessageRequest& request,
                                                       const TFont& font) {
  return std::make_unique<MessageWindowPeer>(request, font);
}

}  // namespace vcl::win32
