// The target directory dialog: shows the installation directory, lets the
// user accept it, cancel, or change it with the directory chooser, and
// hands the result back to the setup window.
#pragma once

#include "forms/FrmPath.h"
#include "vcl/form.h"

class TFrmVerzeichniswahl;

class TFrmPath : public vcl::TForm, public Forms::FrmPathControls {
 public:
  TFrmPath();

  // The directory chooser this dialog created last; none until "Ändern".
  TFrmVerzeichniswahl* ChooserForm = nullptr;

  void FormShow();
  void FormClose();
  void BttnAkzeptierenClick();
  void BttnAbbrechenClick();
  void BttnAendernClick();
};

// The target directory dialog created last.
extern TFrmPath* FrmPath;
