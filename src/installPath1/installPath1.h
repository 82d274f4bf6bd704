// The directory chooser: a drive box and a directory list below the target
// directory dialog. Every directory the user moves to goes straight into
// the dialog's path.
#pragma once

#include "forms/FrmVerzeichniswahl.h"
#include "rtl/pathstring.h"
#include "vcl/form.h"

class TFrmPath;

class TFrmVerzeichniswahl : public vcl::TForm, public Forms::FrmVerzeichniswahlControls {
 public:
  // A chooser works on the dialog that opened it, and stays usable while
  // that dialog is shown modally.
  explicit TFrmVerzeichniswahl(TFrmPath* dialog);

  // The dialog's path when the chooser was shown.
  rtl::PathString SavedPath;

  void FormShow();
  void FormClose();
  void DirectoryListBox1Change();
  void BttnAkzeptierenClick();
  void BttnAbbrechenClick();

 private:
  TFrmPath* dialog_;
};
