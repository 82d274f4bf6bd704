// A minimal Win32 program for the start-up figures under Wine: one window
// with a label and a button on a blue ground, as bench_hello is on Qt. Esc
// or the close box ends it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

int main() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // Blue as the setup window's form, which wine_startup.sh watches for.
  wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
  wc.lpszClassName = L"BenchHello";
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(0, L"BenchHello", L"Hallo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 300, 120, nullptr, nullptr, wc.hInstance, nullptr);
  CreateWindowExW(0, L"STATIC", L"Hallo Welt", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, window,
                  nullptr, wc.hInstance, nullptr);
  CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 40, 85, 28,
                  window, nullptr, wc.hInstance, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) DestroyWindow(window);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
