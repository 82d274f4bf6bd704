// The target directory dialog, opened by "Starten" as the user opens it.
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "setup_fixture.h"
#include "src/installPath/installPath.h"
#include "src/installPath1/installPath1.h"

namespace {

// Presses "Starten" and, while the dialog is open, does `inDialog`, which
// must close it. Returns when the dialog has closed.
void WithDialog(const std::function<void()>& inDialog) {
  QTimer::singleShot(0, inDialog);
  QTest::mouseClick(FrmSetup->BttnStarten, Qt::LeftButton);
}

// Opens the chooser of the current dialog and moves it into a directory
// below drive C:'s root.
void ChooseDirectory(const QString& path) {
  FrmPath->BttnAendern->click();
  FrmPath->ChooserForm->DirectoryListBox1->SetDirectory(path);
}

TEST_F(SetupWindowTest, TheDialogLooksAsStored) {
  WithDialog([] {
    EXPECT_EQ(FrmPath->windowTitle(), "Zielverzeichnis...");
    EXPECT_TRUE(FrmPath->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(FrmPath->size(), QSize(427, 154));
    EXPECT_EQ(FrmPath->frameGeometry().topLeft(), QPoint((1024 - 427) / 2, (768 - 154) / 2));
    EXPECT_TRUE(FrmPath->isModal() || FrmPath->windowModality() == Qt::ApplicationModal);
    EXPECT_EQ(FrmPath->focusWidget(), FrmPath->BttnAkzeptieren);
    EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\NAL_TEP");
    EXPECT_TRUE(FrmPath->EdtPath->isReadOnly());
    EXPECT_EQ(FrmPath->EdtPath->font().pixelSize(), 20);
    EXPECT_EQ(FrmPath->EdtPath->geometry(), QRect(9, 35, 409, 31));
    EXPECT_FALSE(FrmPath->LblTmpPath->isVisible());
    EXPECT_EQ(FrmPath->BttnAendern->text(), "Ändern");

    // Tab order: Akzeptieren, Ändern, Abbrechen, the edit.
    QTest::keyClick(FrmPath->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FrmPath->focusWidget(), FrmPath->BttnAendern);
    QTest::keyClick(FrmPath->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FrmPath->focusWidget(), FrmPath->BttnAbbrechen);
    QTest::keyClick(FrmPath->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FrmPath->focusWidget(), FrmPath->EdtPath);

    // Esc presses no button.
    QTest::keyClick(FrmPath->focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(FrmPath->isVisible());
    FrmPath->BttnAbbrechen->click();
  });
  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
}

TEST_F(SetupWindowTest, AcceptingTheDefaultStoresItWithABackslashAndStartsTheInstallation) {
  WithDialog([] { QTest::keyClick(FrmPath->focusWidget(), Qt::Key_Return); });
  EXPECT_EQ(FrmSetup->TargetPath.Str(), "C:\\NAL_TEP\\");
  EXPECT_TRUE(FrmSetup->TmrFileCopy->Enabled());
  EXPECT_FALSE(FrmPath->isVisible());
}

TEST_F(SetupWindowTest, EveryCloseStoresThePathEndingInABackslash) {
  struct Case {
    std::string shown, stored;
  };
  const std::string full(255, 'x');
  const Case cases[] = {
      {"D:\\Ziel", "D:\\Ziel\\"},
      {"D:\\Ziel\\", "D:\\Ziel\\"},  // already ending in one
      {"", "\\"},
      {full, full},  // appending stops at 255 characters
      {full + "yyy", full},
  };
  for (const Case& c : cases) {
    WithDialog([&] {
      FrmPath->EdtPath->setText(QString::fromStdString(c.shown));
      FrmPath->close();  // the close box
    });
    EXPECT_EQ(FrmSetup->TargetPath.Str(), c.stored) << '"' << c.shown << '"';
  }
  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled()) << "the close box starts nothing";
}

TEST_F(SetupWindowTest, ASecondDialogShowsWhatTheFirstStored) {
  testsupport::MakeHostDir(drive_.Host("Programme"));
  TFrmPath* first = nullptr;
  WithDialog([&] {
    first = FrmPath;
    ChooseDirectory("C:\\Programme");
    FrmPath->close();
  });
  EXPECT_EQ(FrmSetup->TargetPath.Str(), "C:\\Programme\\");

  WithDialog([&] {
    EXPECT_NE(FrmPath, first) << "a new dialog each time";
    EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\Programme\\");
    FrmPath->BttnAbbrechen->click();
  });
  EXPECT_EQ(FrmSetup->TargetPath.Str(), "C:\\Programme\\");
  EXPECT_FALSE(first->isVisible());
}

TEST_F(SetupWindowTest, AbbrechenDiscardsWhatTheChooserChanged) {
  testsupport::MakeHostDir(drive_.Host("Programme"));
  WithDialog([] {
    ChooseDirectory("C:\\Programme");
    EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\Programme");
    FrmPath->BttnAbbrechen->click();
  });
  EXPECT_EQ(FrmSetup->TargetPath.Str(), "C:\\NAL_TEP\\");
  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
}

TEST_F(SetupWindowTest, TheCloseBoxKeepsWhatTheChooserChangedButInstallsNothing) {
  testsupport::MakeHostDir(drive_.Host("Programme"));
  WithDialog([] {
    ChooseDirectory("C:\\Programme");
    FrmPath->close();
  });
  EXPECT_EQ(FrmSetup->TargetPath.Str(), "C:\\Programme\\");
  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
}

TEST_F(SetupWindowTest, AChooserStaysOpenAfterItsDialogCloses) {
  TFrmVerzeichniswahl* chooser = nullptr;
  WithDialog([&] {
    FrmPath->BttnAendern->click();
    chooser = FrmPath->ChooserForm;
    FrmPath->BttnAkzeptieren->click();
  });
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->isVisible());
  EXPECT_TRUE(chooser->isEnabled());
}

}  // namespace
