// What the Win32 widget set itself must get right: native controls where
// the core placed them, and the message window's keys, size, place and
// modality.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/install/install.h"
#include "src/installPath/installPath.h"
#include "src/installPath1/installPath1.h"
#include "support/driver.h"
#include "support/tempdrive.h"
#include "vcl/application.h"
#include "vcl/form.h"
#include "vcl/gauge.h"
#include "vcl/win32/win32peer.h"

namespace {

#include "forms/naltep.xpm"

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

// The program's icon is made from its XPM picture at both of the system's
// icon sizes: the header's size, the colours, and "None" as transparent.
TEST(Win32WidgetSet, TheIconIsMadeFromItsXpmPicture) {
  static const char* const kPicture[] = {"2 2 2 1", "  c None", "r c #FF0000", "r ", " r"};
  vcl::Application->SetIcon(kPicture);
  for (const bool small : {false, true}) {
    const HICON icon = vcl::win32::ProgramIcon(small);
    ASSERT_NE(icon, nullptr) << "small: " << small;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    const int size = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size;
    format.bmiHeader.biHeight = -size;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(screen, info.hbmColor, 0, size, pixels.data(), &format, DIB_RGB_COLORS),
              size);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_EQ(pixels.front(), 0xFFFF0000u) << "top left: red";
    EXPECT_EQ(pixels[static_cast<std::size_t>(size) - 1] >> 24, 0u) << "top right: transparent";
    EXPECT_EQ(pixels.back(), 0xFFFF0000u) << "bottom right: red";
  }
  vcl::Application->SetIcon(naltep_icon);
}

HICON AskedIcon(HWND window, WPARAM type) {
  return reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, type, 0));
}

// Every window answers the window manager, the task switcher and Wine with
// the program's icon, large and small; the dialog frame keeps none of its
// own, which is what its title bar would show.
TEST(Win32WidgetSet, EveryFormCarriesTheProgramsIcon) {
  testsupport::TempDrive drive;
  vcl::Application->SetIcon(naltep_icon);
  vcl::Application->CreateForm(FrmSetup);
  auto* dialog = new TFrmPath;
  auto* chooser = new TFrmVerzeichniswahl(dialog);
  const struct {
    const char* name;
    HWND window;
    bool iconInTitleBar;
  } forms[] = {
      {"setup window", WindowOf(*FrmSetup), true},
      {"target dialog", WindowOf(*dialog), false},
      {"chooser", WindowOf(*chooser), true},
  };
  for (const auto& form : forms) {
    EXPECT_EQ(AskedIcon(form.window, ICON_BIG), vcl::win32::ProgramIcon(false)) << form.name;
    EXPECT_EQ(AskedIcon(form.window, ICON_SMALL), vcl::win32::ProgramIcon(true)) << form.name;
    EXPECT_EQ(AskedIcon(form.window, ICON_SMALL2), vcl::win32::ProgramIcon(true)) << form.name;
    const LRESULT own = DefWindowProcW(form.window, WM_GETICON, ICON_SMALL, 0);
    EXPECT_EQ(own != 0, form.iconInTitleBar) << form.name;
  }
  delete chooser;
  delete dialog;
  delete FrmSetup;
  FrmSetup = nullptr;
}

// The gauge as it paints itself, pixel by pixel (0xRRGGBB).
class GaugePicture {
 public:
  explicit GaugePicture(const vcl::TGauge& gauge) {
    RECT client;
    GetClientRect(WindowOf(gauge), &client);
    width_ = client.right;
    height_ = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width_, height_);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(WindowOf(gauge), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        pixels_.push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
      }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  unsigned At(int x, int y) const { return pixels_.at(static_cast<std::size_t>(y * width_ + x)); }
  // How many pixels of a colour lie in columns [from, to).
  int Count(unsigned colour, int from, int to) const {
    int count = 0;
    for (int y = 1; y < height_ - 1; ++y) {
      for (int x = from; x < to; ++x) count += At(x, y) == colour ? 1 : 0;
    }
    return count;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<unsigned> pixels_;
};

TEST(Win32WidgetSet, TheGaugeInvertsItsPercentageWhereTheBarLies) {
  vcl::TForm form;
  auto* gauge = new vcl::TGauge(&form);
  gauge->SetBounds(0, 0, 202, 50);
  form.SetClientSize(220, 60);
  form.Show();
  gauge->SetProgress(50);
  const GaugePicture picture(*gauge);
  constexpr unsigned kBlack = 0x000000;
  constexpr unsigned kWhite = 0xFFFFFF;
  ASSERT_EQ(picture.width(), 202);
  // A black frame; inside it the bar over the left half, 100 of 200 pixels.
  EXPECT_EQ(picture.At(0, 25), kBlack);
  EXPECT_EQ(picture.At(201, 25), kBlack);
  EXPECT_EQ(picture.At(5, 5), kBlack);
  EXPECT_EQ(picture.At(100, 5), kBlack);
  EXPECT_EQ(picture.At(101, 5), kWhite);
  EXPECT_EQ(picture.At(196, 44), kWhite);
  // "50%" crosses the bar's edge: white letters on the bar, black ones on
  // the white; the bar's top and bottom rows hold no letters.
  EXPECT_GT(picture.Count(kWhite, 80, 101), 0);
  EXPECT_GT(picture.Count(kBlack, 101, 122), 0);
  for (int x = 1; x < 101; ++x) EXPECT_EQ(picture.At(x, 1), kBlack) << x;
}

// Stops the walk at the first message window; `data` points to where it goes.
// A Windows callback, so stdcall on 32-bit Windows: a lambda would not do.
BOOL CALLBACK FindMessageWindow(HWND hwnd, LPARAM data) {
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (std::wstring(name) != vcl::win32::kMessageClass) return TRUE;
  *vcl::win32::FromNumber<HWND*>(data) = hwnd;
  return FALSE;
}

// The message window of this test program; another one's, running beside
// it on the same desktop, is none of its business.
HWND OwnMessageWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMessageWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

struct SeenMessageWindow {
  bool found = false;
  std::wstring caption;
  RECT frame{};
  RECT client{};
  bool ownerEnabled = true;
  HWND button = nullptr;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
};

// Shows an error dialog over a window of the program, looks at it, and
// presses `key` in it.
SeenMessageWindow ShowAndPress(const std::string& text, int key) {
  vcl::Application->SetIcon(naltep_icon);
  vcl::Application->CreateForm(FrmSetup);
  FrmSetup->Show();
  SeenMessageWindow seen;
  testdriver::Later(
      [&seen, key] {
        HWND window = OwnMessageWindow();
        if (window == nullptr) return;
        seen.found = true;
        wchar_t caption[64] = {};
        GetWindowTextW(window, caption, 64);
        seen.caption = caption;
        GetWindowRect(window, &seen.frame);
        GetClientRect(window, &seen.client);
        seen.ownerEnabled = IsWindowEnabled(WindowOf(*FrmSetup)) != FALSE;
        seen.button = FindWindowExW(window, nullptr, L"BUTTON", L"OK");
        seen.bigIcon = AskedIcon(window, ICON_BIG);
        seen.smallIcon = AskedIcon(window, ICON_SMALL);
        PostMessageW(seen.button != nullptr ? seen.button : window, WM_KEYDOWN,
                     static_cast<WPARAM>(key), 1);
      },
      300);
  // Should the keys not close it, the close box does, and the test fails.
  testdriver::Later(
      [] {
        if (HWND window = OwnMessageWindow()) {
          ADD_FAILURE() << "the message window stayed";
          PostMessageW(window, WM_CLOSE, 0, 0);
        }
      },
      3000);
  {
    // The window itself, without the tests' handler that answers it.
    const auto window = vcl::Application->Peer().ShowMessage(
        {vcl::MessageKind::kMessageDialog, "Fehler", text, vcl::MessageIcon::kStop});
    vcl::Application->ProcessMessagesUntil([&window] { return window->Dismissed(); });
  }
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
    EXPECT_EQ(seen.bigIcon, vcl::win32::ProgramIcon(false)) << "the program's icon";
    EXPECT_EQ(seen.smallIcon, vcl::win32::ProgramIcon(true));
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
