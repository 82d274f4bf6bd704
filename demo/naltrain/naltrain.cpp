// The demo's training program, the NALTrain.exe that "make run" packs and
// installs: a Windows program with one window that says what it is and
// lists the files it finds beside itself.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"NAL TEP Training (Demoversion)";
constexpr int kListId = 1;

// The folder of the running program, with its trailing backslash.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and the return value equals the buffer size, so only a
    // smaller length proves the path whole. Otherwise the buffer doubles, 260 to 520 characters
    // and so on, and the call is repeated.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return path.substr(0, path.rfind(L'\\') + 1);
}

// The names of the files (not folders) in a folder, sorted without regard
// to case.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  // There is no handle to close here; the list stays empty.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.emplace_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    // Ordinal comparison ignores the user's locale, so the order is the same on every system.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  return names;
}

// Runs inside WM_CREATE, before the window is shown. The label and the list are child windows,
// which Windows destroys with their parent, and the stock font needs no deletion.
void FillWindow(HWND window) {
  const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  const std::wstring folder = ProgramFolder();
  const std::wstring heading = L"Dateien in " + folder + L":";
  HWND label = CreateWindowExW(0, L"STATIC", heading.c_str(), WS_CHILD | WS_VISIBLE, 12, 12, 456,
                               20, window, nullptr, instance, nullptr);
  SendMessageW(label, WM_SETFONT, font, TRUE);
  // Without LBS_SORT the list box keeps the order in which FilesIn sorted the names.
  // LBS_NOINTEGRALHEIGHT keeps the height at exactly 260 instead of rounding it to whole lines.
  HWND list =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 12, 36, 456, 260,
                      window, reinterpret_cast<HMENU>(kListId), instance, nullptr);
  SendMessageW(list, WM_SETFONT, font, TRUE);
  for (const std::wstring& name : FilesIn(folder)) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      FillWindow(window);
      return 0;
    case WM_DESTROY:
      // Ends the message loop in wWinMain; the 0 becomes the exit code.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int show) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"NALTrainDemo";
  if (RegisterClassW(&windowClass) == 0) return 1;

  // The client area that FillWindow's fixed positions need: 12 + 456 + 12 = 480 wide, 36 + 260 +
  // 12 = 308 high.
  RECT frame{0, 0, 480, 308};
  // No sizing border or maximize box, as the controls are never laid out again.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  AdjustWindowRect(&frame, style, FALSE);
  // The adjusted frame can start at negative coordinates, so the size is the difference of its
  // edges.
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, kTitle, style,
                                (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, show);
  UpdateWindow(window);

  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
