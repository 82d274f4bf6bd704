// The fill benchmark's widget-set part on the Win32 API (fill.h).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/fill.h"
#include "support/win32/pending_messages.h"
#include "vcl/win32/win32peer.h"
#include "win/windows/text.h"

namespace fillbench {

namespace {

HWND WindowOf(const vcl::TControl& control) { return static_cast<HWND>(control.Peer().Handle()); }

// Handles the messages that wait, then paints whatever is still to be
// painted in the control's window.
void Settle(HWND window) {
  // Waiting messages go first because handling them can invalidate more. RDW_UPDATENOW then paints
  // what is invalid from the top-level window down, without waiting for the message loop, and
  // GdiFlush carries out drawing calls still batched, so their cost falls inside a timed call.
  testsupport::ProcessPendingMessages();
  RedrawWindow(GetAncestor(window, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  GdiFlush();
}

std::wstring WidePath(const std::string& path) {
  const auto wide = win::internal::Wide(path);
  if (!wide) {
    std::fprintf(stderr, "bench_fill: %s is no UTF-8\n", path.c_str());
    std::exit(1);
  }
  return *wide;
}

// A name's sort key, as the system sorts names for the user.
std::string SortKey(const std::wstring& name) {
  // With LCMAP_SORTKEY the lengths count bytes, although the buffer parameter is typed as wide
  // characters; hence the std::string and the cast. The first call only asks for the length, the
  // second fills the key. A failure reports 0 and leaves the key empty.
  const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
  const int size = static_cast<int>(name.size());
  const int length = LCMapStringW(LOCALE_USER_DEFAULT, flags, name.c_str(), size, nullptr, 0);
  std::string key(static_cast<std::size_t>(std::max(length, 0)), '\0');
  LCMapStringW(LOCALE_USER_DEFAULT, flags, name.c_str(), size, reinterpret_cast<LPWSTR>(key.data()),
               length);
  return key;
}

}  // namespace

Folders PrepareDrives(const std::string& hostRoot) {
  std::wstring full(MAX_PATH, L'\0');
  full.resize(GetFullPathNameW(WidePath(hostRoot).c_str(), MAX_PATH, full.data(), nullptr));
  const std::string root = win::internal::Utf8(full);
  const char letter = root.empty() ? '?' : static_cast<char>(std::toupper(root[0]));
  if (root.size() < 3 || root[1] != ':' || letter == 'C') {
    std::fprintf(stderr, "bench_fill: %s must lie on a drive other than C:\n", root.c_str());
    std::exit(1);
  }
  SetCurrentDirectoryW(L"C:\\");
  return {letter, root, root, "C:\\"};
}

void SetDriveDirectory(const std::string& windowsPath) {
  // Windows keeps each drive's current directory in the variable "=X:".
  const std::wstring variable = {L'=', static_cast<wchar_t>(windowsPath[0]), L':'};
  // Only the variable changes, "=D:" for a path on D:, so the process's own current directory
  // stays on C:.
  SetEnvironmentVariableW(variable.c_str(), WidePath(windowsPath).c_str());
}

void OpenList(vcl::TDriveComboBox& box, int index) {
  HWND combo = WindowOf(box);
  // The list opens in the active window only; the window manager may not
  // have activated the form yet.
  for (int attempt = 0; SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; ++attempt) {
    // The first attempt does not sleep and the later ones wait 20 ms each, so the program gives up
    // after roughly two seconds.
    if (attempt == 100) {
      std::fprintf(stderr, "bench_fill: the drive box's list does not open\n");
      std::exit(1);
    }
    SetForegroundWindow(GetAncestor(combo, GA_ROOT));
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Settle(combo);
    if (attempt > 0) Sleep(20);
  }
  // CB_SETCURSEL moves the highlight without sending CBN_SELCHANGE, so this selection is not yet
  // reported as a user's choice.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Settle(combo);
}

void TakeLine(vcl::TDriveComboBox& box) {
  HWND combo = WindowOf(box);
  // The low word is the repeat count, 1, and the scan code starts at bit 16. With scan code 0x1C
  // the key press carries 0x001C0001. The release also sets bits 30 and 31, for a key that was
  // down and is going up: 0xC01C0001.
  const UINT scan = MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC);
  PostMessageW(combo, WM_KEYDOWN, VK_RETURN, static_cast<LPARAM>(1 | scan << 16));
  PostMessageW(combo, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(1 | scan << 16 | 3u << 30));
  testsupport::ProcessPendingMessages();
}

void WaitUntilPainted(vcl::TControl& control) { Settle(WindowOf(control)); }

struct Floor::Window {
  HWND frame;
  HWND list;
};

// The list in a window of its own, as the chooser's list is a child of its
// form, so that both are painted the same way (Settle).
Floor::Floor() : window_(new Window) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  window_->frame = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_BORDER | WS_VISIBLE, 440, 10,
                                   420, 480, nullptr, nullptr, instance, nullptr);
  window_->list =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS,
                      10, 10, 400, 460, window_->frame, nullptr, instance, nullptr);
  Settle(window_->list);
}

Floor::~Floor() {
  DestroyWindow(window_->frame);
  delete window_;
}

int Floor::Fill(const std::string& hostFolder) {
  // The subfolders, each name's sort key made once, one sort.
  std::vector<std::pair<std::string, std::wstring>> keyed;
  WIN32_FIND_DATAW found;
  std::wstring pattern = WidePath(hostFolder);
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  HANDLE search = FindFirstFileW((pattern + L'*').c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool hidden =
          (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
      if (!folder || hidden || name == L"." || name == L"..") continue;
      keyed.emplace_back(SortKey(name), name);
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
  }
  std::sort(keyed.begin(), keyed.end());
  HWND list = window_->list;
  std::size_t bytes = 0;
  for (const auto& entry : keyed) bytes += (entry.second.size() + 1) * sizeof(wchar_t);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  SendMessageW(list, LB_INITSTORAGE, keyed.size(), static_cast<LPARAM>(bytes));
  for (const auto& entry : keyed) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.second.c_str()));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  Settle(list);
  return static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
}

}  // namespace fillbench
