// Forms on the Win32 widget set: a top-level window that hands its keys, its
// close box and its activation to the neutral form, passes its controls' notifications to
// their peers, and paints its background and labels; and what every window
// that holds controls does with their messages.
#include "vcl/form.h"

#include "vcl/win32/peers.h"

namespace vcl::win32 {

bool HandleControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (lParam != 0) {
        if (NativeControl* control = NativeControl::Of(FromNumber<HWND>(lParam))) {
          control->Command(HIWORD(wParam));
          result = 0;
          return true;
        }
      }
      return false;
    case WM_DRAWITEM: {
      const auto* item = FromNumber<const DRAWITEMSTRUCT*>(lParam);
      if (NativeControl* control = NativeControl::Of(item->hwndItem)) {
        control->DrawItem(*item);
        result = TRUE;
        return true;
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (NativeControl* control = NativeControl::Of(FromNumber<HWND>(lParam))) {
        result = reinterpret_cast<LRESULT>(
            control->Colors(FromNumber<HDC>(static_cast<LONG_PTR>(wParam))));
        return true;
      }
      return false;
    default:
      (void)hwnd;
      return false;
  }
}

FormPeer::FormPeer(TForm& form, HWND owner) : form_(form), owned_(owner != nullptr) {
  Adopt(Checked(CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, L"", style_, CW_USEDEFAULT,
                                CW_USEDEFAULT, 100, 100, owner, nullptr, Instance(), nullptr),
                "CreateWindowExW"));
  ApplyIcon();
}

FormPeer::~FormPeer() {
  if (modal_) EnableWindows(disabled_);
}

HWND FormPeer::ClientWindow() const { return Window(); }

// Posted to a dialog that the window system made smaller than its form
// asked for: it gets that size back.
constexpr UINT kRestoreClientSize = WM_APP + 1;

void FormPeer::SetBounds(const TRect& r) {
  client_ = {r.Width, r.Height};
  sizeRestored_ = 0;
  ResizeClient();
}

void FormPeer::ResizeClient() {
  RECT frame{0, 0, client_.cx, client_.cy};
  AdjustWindowRectEx(&frame, style_, FALSE, exStyle_);
  SetWindowPos(Window(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormPeer::SetVisible(bool /*visible*/) {}  // a form is shown by Show and Hide

void FormPeer::SetColor(TColor color) {
  Peer::SetColor(color);
  SetBackgroundColor(color);
}

TRect FormPeer::FrameBounds() const {
  RECT r;
  GetWindowRect(Window(), &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

TSize FormPeer::FrameExtra() const {
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style_, FALSE, exStyle_);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void FormPeer::Move(int left, int top) {
  SetWindowPos(Window(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormPeer::SetBorder(bool fixedSize, bool dialogFrame, bool stayOnTop) {
  // No minimise or maximise box; a dialog frame shows no icon. A form
  // with an owner is a pop-up window: Windows gives the activation back
  // to its owner when it goes, and under Wine the window manager takes a
  // fixed-size one for a dialog of its owner, which it activates when it
  // appears and again after a message window, as it does not for an owned
  // window that it has to leave out of its taskbar.
  style_ = (owned_ ? WS_POPUP : WS_OVERLAPPED) | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN |
           (fixedSize ? 0 : WS_THICKFRAME);
  exStyle_ = WS_EX_CONTROLPARENT | (dialogFrame ? WS_EX_DLGMODALFRAME : 0) |
             (stayOnTop ? WS_EX_TOPMOST : 0);
  dialogFrame_ = dialogFrame;
  SetWindowLongPtrW(Window(), GWL_STYLE,
                    static_cast<LONG_PTR>(style_ | (IsWindowVisible(Window()) ? WS_VISIBLE : 0)));
  SetWindowLongPtrW(Window(), GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle_));
  ApplyIcon();
  SetWindowPos(Window(), stayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void FormPeer::Show() {
  ShowWindow(Window(), SW_SHOW);
  SetForegroundWindow(Window());
  SetActiveWindow(Window());
}

void FormPeer::Hide() { ShowWindow(Window(), SW_HIDE); }

void FormPeer::SetModal(bool modal) {
  if (modal == modal_) return;
  modal_ = modal;
  if (modal) {
    disabled_ = DisableOtherWindows(Window());
  } else {
    EnableWindows(disabled_);
  }
}

bool FormPeer::KeyDown(TKey key) { return form_.KeyDown(key); }

HWND FormPeer::SavedFocus() const { return savedFocus_; }

void FormPeer::SaveFocus(HWND control) { savedFocus_ = control; }

LRESULT FormPeer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The close box closes the way the program's own Close does.
      form_.CloseBoxClicked();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // Windows keeps no focus for a window that is not active: the form
        // keeps it (FocusControl), so that Focused still answers.
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(Window(), focus)) savedFocus_ = focus;
        form_.Deactivated();
        break;
      }
      // Windows gives the focus to the window itself; the neutral form
      // then gives it back to the control that had it.
      DefWindowProcW(Window(), message, wParam, lParam);
      form_.Activated();
      return 0;
    case WM_SIZE:
      // The window has no minimise box, yet a window manager or another
      // program may minimise it all the same; it comes back at once.
      if (wParam == SIZE_MINIMIZED) PostMessageW(Window(), WM_SYSCOMMAND, SC_RESTORE, 0);
      // A dialog of a fixed size that the window system gives less room
      // than its form asked for would cut off its rescaled controls: under
      // Wine a size the window had before it was rescaled can reach it
      // after that, from the X server, once it is shown. It gets its size
      // back, a few times at most, so as not to fight a window manager
      // that insists.
      if (wParam == SIZE_RESTORED && (owned_ || dialogFrame_) && (style_ & WS_THICKFRAME) == 0 &&
          (LOWORD(lParam) < client_.cx || HIWORD(lParam) < client_.cy) && sizeRestored_ < 3) {
        ++sizeRestored_;
        PostMessageW(Window(), kRestoreClientSize, 0, 0);
      }
      break;
    case kRestoreClientSize:
      ResizeClient();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Window(), message, wParam, lParam);
}

// The program's icon in the title bar; none on a dialog frame, for which
// WM_GETICON still answers with the program's icon (WindowIcon).
void FormPeer::ApplyIcon() {
  SendMessageW(Window(), WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(dialogFrame_ ? nullptr : ProgramIcon(false)));
  SendMessageW(Window(), WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(dialogFrame_ ? nullptr : ProgramIcon(true)));
}

namespace {

LRESULT PaintContainer(HWND hwnd, const Container& container) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  container.Paint(dc, paint.rcPaint);
  EndPaint(hwnd, &paint);
  return 0;
}

}  // namespace

FormWindow* FormWindow::Of(HWND root) {
  if (ClassName(root) != kFormClass) return nullptr;
  return dynamic_cast<FormWindow*>(NativeControl::Of(root));
}

void FocusControl(HWND control) {
  HWND root = GetAncestor(control, GA_ROOT);
  FormWindow* form = FormWindow::Of(root);
  if (form != nullptr) form->SaveFocus(control);
  if (GetActiveWindow() == root) ::SetFocus(control);
}

bool ControlFocused(HWND control) {
  HWND root = GetAncestor(control, GA_ROOT);
  if (GetActiveWindow() == root && GetFocus() != nullptr) return GetFocus() == control;
  FormWindow* form = FormWindow::Of(root);
  return form != nullptr && form->SavedFocus() == control;
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleControlMessage(hwnd, message, wParam, lParam, result)) return result;
  if (message == WM_GETICON) return WindowIcon(hwnd, wParam, lParam);
  if (message == WM_GETOBJECT) return AnswerGetObject(hwnd, wParam, lParam, &NativeSource);
  auto* peer = dynamic_cast<FormPeer*>(NativeControl::Of(hwnd));
  if (peer == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintContainer(hwnd, *peer);
    default:
      return peer->HandleMessage(message, wParam, lParam);
  }
}

Container& ContainerOf(ws::ControlPeer& parent) { return dynamic_cast<Container&>(parent); }

}  // namespace vcl::win32
