#include "src/installPath1/installPath1.h"

#include "src/installPath/installPath.h"
#include "vcl/events.h"

TFrmVerzeichniswahl::TFrmVerzeichniswahl(TFrmPath* dialog) : vcl::TForm(dialog), dialog_(dialog) {
  setupUi(this);
  Loaded();
  DriveComboBox1->SetDirList(DirectoryListBox1);
  DirectoryListBox1->SetDirLabel(dialog_->LblTmpPath);

  vcl::Connect(this, &vcl::TForm::OnShow, this, &TFrmVerzeichniswahl::FormShow);
  vcl::Connect(this, &vcl::TForm::OnClose, this, &TFrmVerzeichniswahl::FormClose);
  vcl::Connect(DirectoryListBox1, &vcl::TDirectoryListBox::OnChange, this,
               &TFrmVerzeichniswahl::DirectoryListBox1Change);
  vcl::Connect(BttnAkzeptieren, &QPushButton::clicked, this,
               &TFrmVerzeichniswahl::BttnAkzeptierenClick);
  vcl::Connect(BttnAbbrechen, &QPushButton::clicked, this,
               &TFrmVerzeichniswahl::BttnAbbrechenClick);
}

void TFrmVerzeichniswahl::FormShow() { SavedPath = dialog_->EdtPath->text().toStdString(); }

void TFrmVerzeichniswahl::FormClose() {
  dialog_->EdtPath->setReadOnly(true);
  dialog_->BttnAendern->setEnabled(true);
}

void TFrmVerzeichniswahl::DirectoryListBox1Change() {
  dialog_->EdtPath->setText(dialog_->LblTmpPath->text());
}

void TFrmVerzeichniswahl::BttnAkzeptierenClick() { Close(); }

void TFrmVerzeichniswahl::BttnAbbrechenClick() {
  dialog_->EdtPath->setText(QString::fromStdString(SavedPath.Str()));
  Close();
}
