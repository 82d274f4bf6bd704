// The setup window: the program's main window, which covers the whole
// screen, and the installation engine that works on its fields.
#pragma once

#include <string_view>

#include "forms/FrmSetup.h"
#include "rtl/file.h"
#include "rtl/pathstring.h"
#include "vcl/form.h"
#include "vcl/timer.h"

class TFrmSetup : public vcl::TForm, public Forms::FrmSetupControls {
 public:
  TFrmSetup();

  // Directory of the setup program, ending with a backslash.
  rtl::PathString SourcePath;
  // The package during the installation run.
  rtl::File PackageFile;
  // Installation directory; the target directory dialog replaces it.
  rtl::PathString TargetPath;

  vcl::TTimer* TmrFileCopy;

  // Window.
  void FormCreate();
  void BttnStartenClick();
  void BttnAbbrechenClick();
  void TmrFileCopyTimer();

  // Installation engine. None of these stops at a failed file operation:
  // the failure stays pending (rtl/inout.h) until the package is closed.
  void ExtractEntry(const rtl::PathString& Name);
  void JoinProgramFile();
  void RunInstallation();
};

extern TFrmSetup* FrmSetup;

// The directory of a program file: its path up to and including the last
// backslash, cut to 255 characters.
rtl::PathString ProgramDirectory(std::string_view programPath);
