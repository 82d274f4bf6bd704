#include "src/installPath/installPath.h"

#include "rtl/pathstring.h"
#include "src/install/install.h"
#include "src/installPath1/installPath1.h"
#include "vcl/application.h"
#include "vcl/events.h"
#include "win/win.h"

TFrmPath* FrmPath = nullptr;

TFrmPath::TFrmPath() {
  setupUi(this);
  Loaded();

  vcl::Connect(this, &vcl::TForm::OnShow, this, &TFrmPath::FormShow);
  vcl::Connect(this, &vcl::TForm::OnClose, this, &TFrmPath::FormClose);
  vcl::Connect(BttnAkzeptieren, &QPushButton::clicked, this, &TFrmPath::BttnAkzeptierenClick);
  vcl::Connect(BttnAbbrechen, &QPushButton::clicked, this, &TFrmPath::BttnAbbrechenClick);
  vcl::Connect(BttnAendern, &QPushButton::clicked, this, &TFrmPath::BttnAendernClick);
}

void TFrmPath::FormShow() { EdtPath->setText(QString::fromStdString(FrmSetup->TargetPath.Str())); }

void TFrmPath::FormClose() {
  FrmSetup->TargetPath = EdtPath->text().toStdString();
  // Appending stops at 255 characters: a full path stays as it is.
  if (FrmSetup->TargetPath.LastChar() != "\\") FrmSetup->TargetPath += "\\";
}

void TFrmPath::BttnAkzeptierenClick() {
  Close();
  FrmSetup->TmrFileCopy->SetEnabled(true);
}

void TFrmPath::BttnAbbrechenClick() {
  EdtPath->setText(QString::fromStdString(FrmSetup->TargetPath.Str()));
  Close();
}

void TFrmPath::BttnAendernClick() {
  // The chooser opens on drive C's current directory.
  win::SetCurrentDirectory("C:");
  BttnAendern->setEnabled(false);
  EdtPath->setReadOnly(false);
  vcl::Application->CreateForm(ChooserForm, this);
  ChooserForm->Show();
  ChooserForm->SetBounds(Left(), Top() + Height(), ChooserForm->Width(), ChooserForm->Height());
}
