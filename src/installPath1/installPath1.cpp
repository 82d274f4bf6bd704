/*
 * Carries the directory being browsed into the target directory dialog. Drive box, list and the
 * dialog's label are linked, and each change copies the label's text into the dialog's edit field.
 */
#include "src/installPath1/installPath1.h"

#include "src/installPath/installPath.h"

TFrmVerzeichniswahl::TFrmVerzeichniswahl(TFrmPath* dialog) : vcl::TForm(dialog), dialog_(dialog) {
  Load(this);
  Loaded();
  DriveComboBox1->SetDirList(DirectoryListBox1);
  DirectoryListBox1->SetDirLabel(dialog_->LblTmpPath);

  OnShow = [this] { FormShow(); };
  OnClose = [this] { FormClose(); };
  DirectoryListBox1->OnChange = [this] { DirectoryListBox1Change(); };
  BttnAkzeptieren->OnClick = [this] { BttnAkzeptierenClick(); };
  BttnAbbrechen->OnClick = [this] { BttnAbbrechenClick(); };
}

void TFrmVerzeichniswahl::FormShow() { SavedPath = dialog_->EdtPath->Text(); }

// Runs for both buttons and takes back what the dialog changed when it opened the chooser.
void TFrmVerzeichniswahl::FormClose() {
  dialog_->EdtPath->SetReadOnly(true);
  dialog_->BttnAendern->SetEnabled(true);
}

void TFrmVerzeichniswahl::DirectoryListBox1Change() {
  dialog_->EdtPath->SetText(dialog_->LblTmpPath->Caption());
}

// Nothing is left to hand over: the dialog's field already follows the list.
void TFrmVerzeichniswahl::BttnAkzeptierenClick() { Close(); }

void TFrmVerzeichniswahl::BttnAbbrechenClick() {
  dialog_->EdtPath->SetText(SavedPath.Str());
  Close();
}
