// Asks Windows, four times a second, whether the window titled TITLE is
// hung (IsHungAppWindow: its program has not asked for messages for five
// seconds), from the moment it is there until it goes or SECONDS pass.
//
//   hung_check.exe TITLE SECONDS
//
// Exits 0 when it never was, 1 when it was, 2 when it never appeared.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fwprintf(stderr, L"usage: hung_check.exe TITLE SECONDS\n");
    return 2;
  }
  const DWORD end = GetTickCount() + static_cast<DWORD>(std::wcstol(argv[2], nullptr, 10)) * 1000;
  bool seen = false;
  int asked = 0;
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    HWND window = FindWindowW(nullptr, argv[1]);
    if (window == nullptr && seen) break;
    if (window != nullptr) {
      seen = true;
      ++asked;
      if (IsHungAppWindow(window)) {
        std::printf("hung after %d questions\n", asked);
        return 1;
      }
    }
    Sleep(250);
  }
  if (!seen) return 2;
  std::printf("never hung (%d questions)\n", asked);
  return 0;
}
