/*
 * Builds the full-screen setup window and leads from it to the installation. The start button
 * opens the target directory dialog; accepting there enables the timer, whose tick runs the engine
 * on this window's paths and then ends the program. The cancel button ends it without installing.
 */
#include "src/install/install.h"

#include <cstdint>

#include "src/installPath/installPath.h"
#include "vcl/application.h"
#include "vcl/screen.h"
#include "win/win.h"

TFrmSetup* FrmSetup = nullptr;

rtl::PathString ProgramDirectory(std::string_view programPath) {
  const std::size_t lastBackslash = programPath.rfind('\\');
  if (lastBackslash == std::string_view::npos) return {};
  // "C:\medium\setup.exe" gives "C:\medium\"; the kept backslash lets the engine append the
  // package name directly.
  return programPath.substr(0, lastBackslash + 1);
}

TFrmSetup::TFrmSetup() {
  Load(this);
  Loaded();

  TmrFileCopy = new vcl::TTimer(this);
  TmrFileCopy->SetEnabled(false);
  TmrFileCopy->SetInterval(100);

  OnCreate = [this] { FormCreate(); };
  BttnStarten->OnClick = [this] { BttnStartenClick(); };
  BttnAbbrechen->OnClick = [this] { BttnAbbrechenClick(); };
  TmrFileCopy->OnTimer = [this] { TmrFileCopyTimer(); };
}

void TFrmSetup::FormCreate() {
  SetBounds(0, 0, vcl::Screen::Width(), vcl::Screen::Height());

  // The margins are kept as unsigned 8-bit values; the outer size is used
  // although the controls sit in client coordinates.
  const auto verticalMargin = static_cast<std::uint8_t>(Height() / 12);
  const auto horizontalMargin = static_cast<std::uint8_t>(Width() / 17);

  BttnAbbrechen->SetBounds(Width() - BttnAbbrechen->Width() - horizontalMargin,
                           Height() - BttnAbbrechen->Height() - verticalMargin,
                           BttnAbbrechen->Width(), BttnAbbrechen->Height());
  // Placed relative to the cancel button, which therefore needs its bounds first.
  BttnStarten->SetBounds(BttnAbbrechen->Left() - BttnStarten->Width() - 5, BttnAbbrechen->Top(),
                         BttnStarten->Width(), BttnStarten->Height());
  Gauge1->SetBounds(horizontalMargin, Height() / 2 + Gauge1->Height() / 2,
                    Width() - horizontalMargin, Gauge1->Height());

  // No closing backslash yet: the target directory dialog adds it on closing, before the engine
  // appends file names.
  TargetPath = "C:\\NAL_TEP";
  SourcePath = ProgramDirectory(win::GetModuleFileName());
}

void TFrmSetup::BttnStartenClick() {
  vcl::Application->CreateForm(FrmPath);
  FrmPath->ShowModal();
}

void TFrmSetup::BttnAbbrechenClick() { vcl::Application->Terminate(); }

void TFrmSetup::TmrFileCopyTimer() {
  // Stopped before the run, so that a tick during the engine's message boxes cannot start a second
  // one.
  TmrFileCopy->SetEnabled(false);
  FrmSetup->RunInstallation();
  vcl::Application->Terminate();
}
