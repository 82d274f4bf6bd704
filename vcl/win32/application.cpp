// The Win32 widget set as a whole: window classes, fonts and brushes, the
// message loop with the core's keys, the screen, text metrics and the
// program's icon.
#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "vcl/application.h"
#include "vcl/win32/messageform.h"
#include "vcl/win32/peers.h"

namespace vcl::win32 {

const wchar_t kFormClass[] = L"NaltepForm";
const wchar_t kGaugeClass[] = L"NaltepGauge";
const wchar_t kMessageClass[] = L"NaltepMessage";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The error code has to be read straight after the failing call, because later Windows calls can
// replace it.
void FailedCall(const char* call, DWORD error) {
  throw std::runtime_error(std::string(call) + " failed with Windows error " +
                           std::to_string(error));
}

std::wstring ClassName(HWND hwnd) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(hwnd, name, 256);
  // A failed call reports length 0 and so gives an empty name.
  return {name, static_cast<std::size_t>(std::max(length, 0))};
}

namespace {

using FontKey = std::tuple<std::string, int, bool, bool>;

// The handles are kept until the program ends. Adding an entry to a std::map leaves references to
// the others valid, so FontHandle can hold one while it fills it.
std::map<FontKey, HFONT>& Fonts() {
  static std::map<FontKey, HFONT> fonts;
  return fonts;
}

std::map<TColor, HBRUSH>& Brushes() {
  static std::map<TColor, HBRUSH> brushes;
  return brushes;
}

// Both entries stay null until SetIcon stores the loaded icons through this reference.
HICON& Icon(bool small) {
  static HICON icons[2] = {nullptr, nullptr};
  return icons[small ? 1 : 0];
}

// The keys that the neutral core acts on, taken out of the loop's messages.
bool PreTranslate(MSG& msg) {
  // True means the key is used up: HandleLoopMessage then neither translates nor dispatches it, so
  // the control sees no WM_KEYDOWN and no WM_CHAR follows.
  if (msg.message != WM_KEYDOWN || msg.hwnd == nullptr) return false;
  const auto key = static_cast<int>(msg.wParam);
  if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) return false;
  // The key goes to the focused control, often a child, while forms and message windows are found
  // by their top-level window.
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (PressMessageFormKey(root, key)) return true;
  FormWindow* form = FormWindow::Of(root);
  if (form == nullptr) return false;
  NativeControl* control = NativeControl::Of(msg.hwnd);
  switch (key) {
    case VK_TAB: {
      // The high bit is set while the key is down, as of the message being handled.
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      return form->KeyDown(shift ? TKey::kShiftTab : TKey::kTab);
    }
    case VK_RETURN:
      // The focused control has the first say on Enter; the form gets the key only if the control
      // leaves it.
      if (control != nullptr && control->HandleEnter()) return true;
      return form->KeyDown(TKey::kEnter);
    default:
      // False leaves Escape in the loop, so that it is dispatched to the control that wants it.
      if (control != nullptr && control->WantsEscape()) return false;
      return form->KeyDown(TKey::kEscape);
  }
}

// The user's keys, clicks and mouse movements, and requests to close a
// window, whether they come from the window frame, the taskbar or a key.
bool IsUserInput(const MSG& msg) {
  const UINT m = msg.message;
  if (m >= WM_KEYFIRST && m <= WM_KEYLAST) return true;
  if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) return true;
  if (m >= WM_NCMOUSEMOVE && m <= WM_NCXBUTTONDBLCLK) return true;
  if (m == WM_CLOSE) return true;
  return m == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE;
}

// Once for the process: a class stays registered until the program ends.
void RegisterClasses() {
  static bool registered = false;
  // Windows refuses to register a name twice, so another ApplicationPeer must not get past this
  // line.
  if (registered) return;
  struct Class {
    const wchar_t* name;
    WNDPROC proc;
    UINT style;
  };
  const Class classes[] = {
      {kFormClass, FormProc, CS_DBLCLKS},
      {kGaugeClass, GaugeProc, CS_HREDRAW | CS_VREDRAW},
      {kMessageClass, MessageProc, 0},
  };
  for (const Class& c : classes) {
    // Fields left zero include the background brush. Without one Windows erases nothing, and the
    // window procedure has to paint the background itself.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = c.name;
    // The message window paints its text over the button face.
    if (c.proc == MessageProc) wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    Checked(RegisterClassExW(&wc), "RegisterClassExW");
  }
  registered = true;
}

// The program's icon resource (app/icon.rc.in), at one of the system's sizes.
HICON ResourceIcon(int size) {
  return static_cast<HICON>(
      LoadImageW(Instance(), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace

// DPI awareness has to be set before the process makes its first window; without it Windows
// reports scaled measures and stretches the windows on a dense screen.
ApplicationPeer::ApplicationPeer() {
  // The forms rescale themselves to the real density of the screen.
  SetProcessDPIAware();
  RegisterClasses();
}

void ApplicationPeer::SetDefaultFont(const TFont& font) { defaultFont_ = font; }

// The build makes the icon resource from the same picture (app/xpm2ico.py):
// the program loads that, at both of the system's icon sizes.
void ApplicationPeer::SetIcon(const char* const* /*xpm*/) {
  Icon(false) = ResourceIcon(GetSystemMetrics(SM_CXICON));
  Icon(true) = ResourceIcon(GetSystemMetrics(SM_CXSMICON));
}

// Handles one message per call, so a caller that waits for some condition has to test it and call
// again.
bool ApplicationPeer::WaitForMessages() {
  MSG msg;
  if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;  // WM_QUIT, or no queue
  HandleLoopMessage(msg);
  return true;
}

void ApplicationPeer::Wake() { WakeLoop(); }

// Messages sent to the program's windows (a reader's WM_GETOBJECT) are
// answered inside PeekMessage itself; posted ones are dispatched here
// unless they are the user's. Asking for messages at all is what keeps
// Windows from calling the program hung. A request to end the program is
// put back for the loop that follows.
void ApplicationPeer::ProcessDesktopMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!IsUserInput(msg)) DispatchMessageW(&msg);
  }
}

int ApplicationPeer::ScreenWidth() const { return GetSystemMetrics(SM_CXSCREEN); }

int ApplicationPeer::ScreenHeight() const { return GetSystemMetrics(SM_CYSCREEN); }

int ApplicationPeer::PixelsPerInch() const {
  HDC screen = GetDC(nullptr);
  const int density = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return density;
}

TSize ApplicationPeer::TextExtent(const TFont& font, const std::string& text) const {
  const ScreenText screen(FontHandle(font));
  const std::wstring wide = Wide(text);
  SIZE size{};
  GetTextExtentPoint32W(screen.Dc(), wide.c_str(), static_cast<int>(wide.size()), &size);
  // The height is the font's line height, whatever the text: an empty text is 0 wide but still one
  // line high.
  return {static_cast<int>(size.cx), screen.LineHeight()};
}

std::unique_ptr<ws::MessageWindowPeer> ApplicationPeer::ShowMessage(const MessageRequest& request) {
  return ShowMessageForm(request, defaultFont_);
}

HFONT FontHandle(const TFont& font) {
  // The colour is left out of the key, because a GDI font has none: fonts that differ only in
  // colour share a handle.
  const FontKey key{font.Name, font.Height, font.Bold, font.Italic};
  // A new key gets a null handle here, which marks the font as still to be created. The cache owns
  // the handle, so callers must not delete it.
  HFONT& handle = Fonts()[key];
  if (handle == nullptr) {
    // For a positive Height the minus sign makes GDI match the height of the characters, not of
    // the cell, which includes internal leading.
    handle = Checked(CreateFontW(-font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL,
                                 font.Italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, Wide(font.Name).c_str()),
                     "CreateFontW");
  }
  return handle;
}

ScreenText::ScreenText(HFONT font) : dc_(GetDC(nullptr)), old_(SelectObject(dc_, font)) {}

ScreenText::~ScreenText() {
  // The old font goes back before the context is released, so that the cached font does not stay
  // selected in it.
  SelectObject(dc_, old_);
  ReleaseDC(nullptr, dc_);
}

int ScreenText::LineHeight() const {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc_, &metrics);
  return static_cast<int>(metrics.tmHeight);
}

// The button face is asked of the system on each call. Other colours are repacked: red 0x12, green
// 0x34 and blue 0x56 give 0x00563412.
COLORREF ToColorRef(TColor color) {
  if (color == TColor::clBtnFace) return GetSysColor(COLOR_BTNFACE);
  // COLORREF holds red in its low byte: 0x00BBGGRR.
  return static_cast<COLORREF>(RedOf(color) | GreenOf(color) << 8 | BlueOf(color) << 16);
}

HBRUSH ColorBrush(TColor color) {
  // Shared and owned by the cache, as the fonts are: a caller that deleted the brush would leave a
  // dead handle for the next one.
  HBRUSH& brush = Brushes()[color];
  if (brush == nullptr) brush = CreateSolidBrush(ToColorRef(color));
  return brush;
}

HICON ProgramIcon(bool small) { return Icon(small); }

LRESULT WindowIcon(HWND hwnd, WPARAM type, LPARAM dpi) {
  // An icon set on the window itself wins. Otherwise ICON_BIG gets the large program icon, and
  // both small types get the small one.
  if (const LRESULT own = DefWindowProcW(hwnd, WM_GETICON, type, dpi)) return own;
  return reinterpret_cast<LRESULT>(ProgramIcon(type != ICON_BIG));
}

void HandleLoopMessage(MSG& msg) {
  if (!PreTranslate(msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The message belongs to no window and does nothing when dispatched; its arrival makes GetMessageW
// return. It goes to the calling thread's queue, so this must run on the loop's own thread.
void WakeLoop() { PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0); }

namespace {

struct DisableWalk {
  HWND except;
  DisabledWindows* disabled;
};

BOOL CALLBACK DisableUnlessOwned(HWND hwnd, LPARAM data) {
  auto* walk = FromNumber<DisableWalk*>(data);
  // A window that the modal one owns stays usable.
  for (HWND owner = hwnd; owner != nullptr; owner = GetWindow(owner, GW_OWNER)) {
    if (owner == walk->except) return TRUE;
  }
  // Only windows disabled here are recorded. With a second modal window over a first, those the
  // first had disabled stay disabled when the second closes.
  if (IsWindowEnabled(hwnd) && IsWindowVisible(hwnd)) {
    EnableWindow(hwnd, FALSE);
    walk->disabled->windows.push_back(hwnd);
  }
  return TRUE;
}

}  // namespace

DisabledWindows DisableOtherWindows(HWND except) {
  DisabledWindows disabled;
  // Taken before anything is disabled, so that it is the window the user was in.
  disabled.active = GetActiveWindow();
  DisableWalk walk{except, &disabled};
  // The enumeration ends before the call returns, so it may point to locals.
  EnumThreadWindows(GetCurrentThreadId(), DisableUnlessOwned, reinterpret_cast<LPARAM>(&walk));
  return disabled;
}

void EnableWindows(DisabledWindows& disabled) {
  for (HWND hwnd : disabled.windows) {
    // A window may have been destroyed while the modal one was open.
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  }
  disabled.windows.clear();
  // Activation comes after the enabling above, since the window may be one of those disabled. A
  // window hidden meanwhile is not activated.
  if (disabled.active != nullptr && IsWindow(disabled.active) && IsWindowVisible(disabled.active)) {
    SetActiveWindow(disabled.active);
  }
  // With the list cleared as well, a second call does nothing.
  disabled.active = nullptr;
}

}  // namespace vcl::win32
