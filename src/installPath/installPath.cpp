/*
 * Lets the user confirm or change the installation directory. The edit field holds the working
 * value: filled from the setup window on show, written back on close, whichever button was
 * pressed.
 */
#include "src/installPath/installPath.h"

#include "rtl/pathstring.h"
#include "src/install/install.h"
#include "src/installPath1/installPath1.h"
#include "vcl/application.h"
#include "win/win.h"

TFrmPath* FrmPath = nullptr;

TFrmPath::TFrmPath() {
  Load(this);
  Loaded();

  OnShow = [this] { FormShow(); };
  OnClose = [this] { FormClose(); };
  BttnAkzeptieren->OnClick = [this] { BttnAkzeptierenClick(); };
  BttnAbbrechen->OnClick = [this] { BttnAbbrechenClick(); };
  BttnAendern->OnClick = [this] { BttnAendernClick(); };
}

void TFrmPath::FormShow() { EdtPath->SetText(FrmSetup->TargetPath.Str()); }

void TFrmPath::FormClose() {
  FrmSetup->TargetPath = EdtPath->Text();
  // Appending stops at 255 characters: a full path stays as it is.
  if (FrmSetup->TargetPath.LastChar() != "\\") FrmSetup->TargetPath += "\\";
}

void TFrmPath::BttnAkzeptierenClick() {
  Close();
  // The timer's tick reads the target path, which closing has just stored.
  FrmSetup->TmrFileCopy->SetEnabled(true);
}

void TFrmPath::BttnAbbrechenClick() {
  // Closing stores whatever the field shows, so a directory picked in the chooser is undone first.
  EdtPath->SetText(FrmSetup->TargetPath.Str());
  Close();
}

void TFrmPath::BttnAendernClick() {
  // The chooser opens on drive C's current directory.
  win::SetCurrentDirectory("C:");
  // Disabled until the chooser closes, so that no second one is opened meanwhile.
  BttnAendern->SetEnabled(false);
  EdtPath->SetReadOnly(false);
  vcl::Application->CreateForm(ChooserForm, this);
  ChooserForm->Show();
  ChooserForm->SetBounds(Left(), Top() + Height(), ChooserForm->Width(), ChooserForm->Height());
}
