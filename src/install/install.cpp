#include "src/install/install.h"

#include <cstdint>

#include "src/installPath/installPath.h"
#include "vcl/application.h"
#include "vcl/events.h"
#include "vcl/screen.h"
#include "win/win.h"

TFrmSetup* FrmSetup = nullptr;

rtl::PathString ProgramDirectory(std::string_view programPath) {
  const std::size_t lastBackslash = programPath.rfind('\\');
  if (lastBackslash == std::string_view::npos) return {};
  return programPath.substr(0, lastBackslash + 1);
}

TFrmSetup::TFrmSetup() {
  setupUi(this);
  Loaded();

  TmrFileCopy = new vcl::TTimer(this);
  TmrFileCopy->SetEnabled(false);
  TmrFileCopy->SetInterval(100);

  vcl::Connect(this, &vcl::TForm::OnCreate, this, &TFrmSetup::FormCreate);
  vcl::Connect(BttnStarten, &QPushButton::clicked, this, &TFrmSetup::BttnStartenClick);
  vcl::Connect(BttnAbbrechen, &QPushButton::clicked, this, &TFrmSetup::BttnAbbrechenClick);
  vcl::Connect(TmrFileCopy, &vcl::TTimer::OnTimer, this, &TFrmSetup::TmrFileCopyTimer);
}

void TFrmSetup::FormCreate() {
  SetBounds(0, 0, vcl::Screen::Width(), vcl::Screen::Height());

  // The margins are kept as unsigned 8-bit values; the outer size is used
  // although the controls sit in client coordinates.
  const auto verticalMargin = static_cast<std::uint8_t>(Height() / 12);
  const auto horizontalMargin = static_cast<std::uint8_t>(Width() / 17);

  BttnAbbrechen->move(Width() - BttnAbbrechen->width() - horizontalMargin,
                      Height() - BttnAbbrechen->height() - verticalMargin);
  BttnStarten->move(BttnAbbrechen->x() - BttnStarten->width() - 5, BttnAbbrechen->y());
  Gauge1->setGeometry(horizontalMargin, Height() / 2 + Gauge1->height() / 2,
                      Width() - horizontalMargin, Gauge1->height());

  TargetPath = "C:\\NAL_TEP";
  SourcePath = ProgramDirectory(win::GetModuleFileName());
}

void TFrmSetup::BttnStartenClick() {
  vcl::Application->CreateForm(FrmPath);
  FrmPath->ShowModal();
}

void TFrmSetup::BttnAbbrechenClick() { vcl::Application->Terminate(); }

void TFrmSetup::TmrFileCopyTimer() {
  TmrFileCopy->SetEnabled(false);
  ::FrmSetup->RunInstallation();  // the global, not the form definition
  vcl::Application->Terminate();
}
