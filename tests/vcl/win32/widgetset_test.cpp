// What the Win32 widget set itself must get right: native controls where
// the core placed them, and the program's icon on every window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "src/install/install.h"
#include "src/installPath/installPath.h"
#include "src/installPath1/installPath1.h"
#include "support/tempdrive.h"
#include "support/win32/driver_win32.h"
#include "vcl/application.h"
#include "vcl/form.h"
#include "vcl/screen.h"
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
  EXPECT_EQ(NativeBounds(*FrmSetup->BttnStarten), (vcl::TRect{789, 676, 85, 28}));
  EXPECT_EQ(NativeBounds(*FrmSetup->BttnAbbrechen), (vcl::TRect{879, 676, 85, 28}));
  EXPECT_EQ(NativeBounds(*FrmSetup->Gauge1), FrmSetup->Gauge1->BoundsRect());
  delete FrmSetup;
  FrmSetup = nullptr;
}

// The chooser's drive box is as high as its form stores it, and the lines
// of its directory list are as high as the form stores them: 19 px at the
// forms' own density, rescaled as the forms are at any other.
TEST(Win32WidgetSet, TheChoosersListsKeepTheirStoredHeights) {
  testsupport::TempDrive drive;
  vcl::Application->CreateForm(FrmSetup);
  vcl::Application->CreateForm(FrmPath);
  FrmPath->Show();
  FrmPath->BttnAendernClick();
  TFrmVerzeichniswahl* chooser = FrmPath->ChooserForm;
  EXPECT_EQ(NativeBounds(*chooser->DriveComboBox1), chooser->DriveComboBox1->BoundsRect());
  const int textHeight = vcl::Application->TextExtent(chooser->Font(), "Xg").cy;
  EXPECT_EQ(SendMessageW(WindowOf(*chooser->DirectoryListBox1), LB_GETITEMHEIGHT, 0, 0),
            vcl::MulDiv(19, textHeight, vcl::kDesignTextHeight));
  delete FrmPath;
  FrmPath = nullptr;
  delete FrmSetup;
  FrmSetup = nullptr;
}

// The target dialog, shown, is made smaller from outside, as Wine does when
// a size that the window had before it was rescaled reaches it late from
// the X server: it takes the size its form asked for back, so that its
// rescaled controls fit.
TEST(Win32WidgetSet, TheTargetDialogTakesBackItsSizeWhenTheSystemShrinksIt) {
  testsupport::TempDrive drive;
  vcl::Application->CreateForm(FrmSetup);
  vcl::Application->CreateForm(FrmPath);
  FrmPath->Show();
  HWND dialog = WindowOf(*FrmPath);
  RECT asked;
  GetClientRect(dialog, &asked);
  SetWindowPos(dialog, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  RECT now;
  GetClientRect(dialog, &now);
  EXPECT_EQ(now.right, asked.right);
  EXPECT_EQ(now.bottom, asked.bottom);
  EXPECT_EQ(asked.right, FrmPath->ClientWidth());
  delete FrmPath;
  FrmPath = nullptr;
  delete FrmSetup;
  FrmSetup = nullptr;
}

// The program's icon is its icon resource, which the build makes from the
// XPM picture, at both of the system's icon sizes: transparent round the
// picture, the yellow arrow at the top, the blue box below it.
TEST(Win32WidgetSet, TheIconIsTheIconResourceOfItsPictureAtBothSizes) {
  vcl::Application->SetIcon(naltep_icon);
  for (const bool small : {false, true}) {
    SCOPED_TRACE(small ? "small" : "large");
    const HICON icon = vcl::win32::ProgramIcon(small);
    ASSERT_NE(icon, nullptr);
    const int size = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    // The icon drawn over a colour it does not hold, read back.
    constexpr std::uint32_t kBackground = 0x123456;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size;
    format.bmiHeader.biHeight = -size;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    std::fill(pixels, pixels + size * size, kBackground);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL));
    GdiFlush();
    auto at = [&](int x32, int y32) {
      return pixels[y32 * size / 32 * size + x32 * size / 32] & 0xFFFFFF;
    };
    EXPECT_EQ(at(0, 0), kBackground) << "transparent round the picture";
    EXPECT_EQ(at(16, 3), 0xFFFF00u) << "the arrow";
    EXPECT_EQ(at(6, 28), 0x0000FFu) << "the box";
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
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

// The message window, too, answers with the program's icon.
TEST(Win32WidgetSet, TheMessageWindowCarriesTheProgramsIcon) {
  vcl::Application->SetIcon(naltep_icon);
  const auto shown =
      vcl::Application->Peer().ShowMessage({vcl::MessageKind::kMessageDialog, "Fehler",
                                            "Datei nicht gefunden", vcl::MessageIcon::kStop});
  HWND window = testdriver::OwnMessageWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(AskedIcon(window, ICON_BIG), vcl::win32::ProgramIcon(false));
  EXPECT_EQ(AskedIcon(window, ICON_SMALL), vcl::win32::ProgramIcon(true));
}

// A window, class or font that cannot be made fails where it is asked for,
// naming the call and Windows' error, instead of leaving a null handle to
// fail later.
TEST(Win32WidgetSet, AFailedCreationSaysWhichCallFailedAndWhy) {
  try {
    vcl::win32::Checked(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, vcl::win32::Instance(), nullptr),
                        "CreateWindowExW");
    FAIL() << "no error for a window of a class that does not exist";
  } catch (const std::runtime_error& error) {
    // Windows says 1407 (no such window class), Wine 1411 (the class does
    // not exist).
    EXPECT_THAT(error.what(),
                testing::AnyOf(testing::StrEq("CreateWindowExW failed with Windows error 1407"),
                               testing::StrEq("CreateWindowExW failed with Windows error 1411")));
  }
}

}  // namespace
