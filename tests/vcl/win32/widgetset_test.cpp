// What the Win32 widget set itself must get right: native controls where
// the core placed them, and the message window's keys, size, place and
// modality.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "src/install/install.h"
#include "support/driver.h"
#include "support/tempdrive.h"
#include "vcl/application.h"
#include "vcl/win32/win32peer.h"

namespace {

HWND WindowOf(const vcl::TControl& control) { return static_cast<HWND>(control.Peer().Handle()); }

// A control's native place in its window's client area.
vcl::TRect NativeBounds(const vcl::TControl& control) {
  RECT rect;
  GetWindowRect(WindowOf(control), &rect);
  MapWindowPoints(nullptr, GetParent(WindowOf(control)), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

TEST(Win32WidgetSet, PlacesTheNativeControlsWhereTheCoreDid) {
  testsupport::TempDrive drive;
  vcl::Application->CreateForm(FrmSetup);
  FrmSetup->Show();
  RECT client;
  GetClientRect(WindowOf(*FrmSetup), &client);
  EXPECT_EQ(client.right, FrmSetup->ClientWidth());
  EXPECT_EQ(client.bottom, FrmSetup->ClientHeight());
  EXPECT_EQ(NativeBounds(*FrmSetup->BttnStarten), (vcl::TRect{789, 676, 85, 28}));
  EXPECT_EQ(NativeBounds(*FrmSetup->BttnAbbrechen), (vcl::TRect{879, 676, 85, 28}));
  EXPECT_EQ(NativeBounds(*FrmSetup->Gauge1), FrmSetup->Gauge1->BoundsRect());
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(WindowOf(*FrmSetup), GWL_STYLE));
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u)
      << "a fixed window without minimise and maximise boxes";
  delete FrmSetup;
  FrmSetup = nullptr;
}

struct SeenMessageWindow {
  bool found = false;
  std::wstring caption;
  RECT frame{};
  RECT client{};
  bool ownerEnabled = true;
  HWND button = nullptr;
};

// Shows an error dialog over a window of the program, looks at it, and
// presses `key` in it.
SeenMessageWindow ShowAndPress(const std::string& text, int key) {
  vcl::Application->CreateForm(FrmSetup);
  FrmSetup->Show();
  SeenMessageWindow seen;
  testdriver::Later(
      [&seen, key] {
        HWND window = FindWindowW(vcl::win32::kMessageClass, nullptr);
        if (window == nullptr) return;
        seen.found = true;
        wchar_t caption[64] = {};
        GetWindowTextW(window, caption, 64);
        seen.caption = caption;
        GetWindowRect(window, &seen.frame);
        GetClientRect(window, &seen.client);
        seen.ownerEnabled = IsWindowEnabled(WindowOf(*FrmSetup)) != FALSE;
        seen.button = FindWindowExW(window, nullptr, L"BUTTON", L"OK");
        PostMessageW(seen.button != nullptr ? seen.button : window, WM_KEYDOWN,
                     static_cast<WPARAM>(key), 1);
      },
      300);
  // Should the keys not close it, the close box does, and the test fails.
  testdriver::Later(
      [] {
        if (HWND window = FindWindowW(vcl::win32::kMessageClass, nullptr)) {
          ADD_FAILURE() << "the message window stayed";
          PostMessageW(window, WM_CLOSE, 0, 0);
        }
      },
      3000);
  vcl::Application->Peer().ShowMessage(
      {vcl::MessageKind::kMessageDialog, "Fehler", text, vcl::MessageIcon::kStop});
  EXPECT_TRUE(IsWindowEnabled(WindowOf(*FrmSetup))) << "the window is usable again";
  delete FrmSetup;
  FrmSetup = nullptr;
  return seen;
}

TEST(Win32WidgetSet, TheErrorDialogIsModalCentredAndEnterOrEscPressesOk) {
  testsupport::TempDrive drive;
  for (const int key : {VK_RETURN, VK_ESCAPE}) {
    const SeenMessageWindow seen =
        ShowAndPress("Folgender Fehler trat auf: Datei nicht gefunden", key);
    ASSERT_TRUE(seen.found) << key;
    EXPECT_EQ(seen.caption, L"Fehler");
    EXPECT_NE(seen.button, nullptr) << "one OK button";
    EXPECT_FALSE(seen.ownerEnabled) << "the other windows wait";
    const int centreX = (seen.frame.left + seen.frame.right) / 2;
    const int centreY = (seen.frame.top + seen.frame.bottom) / 2;
    EXPECT_LE(std::abs(centreX - GetSystemMetrics(SM_CXSCREEN) / 2), 1);
    EXPECT_LE(std::abs(centreY - GetSystemMetrics(SM_CYSCREEN) / 2), 1);
  }
}

TEST(Win32WidgetSet, TheErrorDialogWrapsItsTextAtHalfTheScreenWidth) {
  testsupport::TempDrive drive;
  std::string text = "Folgender Fehler trat auf:";
  for (int i = 0; i < 40; ++i) text += " Zugriff verweigert";
  const SeenMessageWindow seen = ShowAndPress(text, VK_RETURN);
  ASSERT_TRUE(seen.found);
  const int halfScreen = GetSystemMetrics(SM_CXSCREEN) / 2;
  // The text's width, the stop icon and the margins beside it.
  EXPECT_GT(seen.client.right, halfScreen);
  EXPECT_LT(seen.client.right, halfScreen + 150);
  EXPECT_GT(seen.client.bottom, 100) << "several lines";
}

}  // namespace
