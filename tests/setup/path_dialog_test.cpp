// The target directory dialog, opened by "Starten" as the user opens it.
#include <functional>
#include <string>

#include "setup_fixture.h"
#include "src/installPath/installPath.h"
#include "src/installPath1/installPath1.h"
#include "support/driver.h"

namespace {

// Adds nothing to the fixture; the name of its own keeps these tests in a separate suite.
class PathDialogTest : public SetupWindowTest {};

using testdriver::Key;

// Presses "Starten" and, while the dialog is open, does `inDialog`, which
// must close it. Returns when the dialog has closed.
void WithDialog(const std::function<void()>& inDialog) {
  // Queued before the click, because the click returns only once the modal dialog has closed. If
  // `inDialog` leaves the dialog open, this call does not come back.
  testdriver::Later(inDialog);
  testdriver::Click(*FrmSetup->BttnStarten);
}

// Opens the chooser of the current dialog and moves it into a directory.
void ChooseDirectory(const std::string& path) {
  // The chooser exists only after this click, and it stays open afterwards: closing the dialog or
  // the chooser is up to the caller.
  FrmPath->BttnAendern->Click();
  FrmPath->ChooserForm->DirectoryListBox1->SetDirectory(path);
}

TEST_F(PathDialogTest, TheDialogLooksAsStored) {
  WithDialog([] {
    EXPECT_EQ(FrmPath->Caption(), "Zielverzeichnis...");
    EXPECT_TRUE(FrmPath->StayOnTop());
    EXPECT_EQ(FrmPath->BorderStyle(), vcl::TBorderStyle::bsDialog);
    EXPECT_EQ(FrmPath->ClientWidth(), 427);
    EXPECT_EQ(FrmPath->ClientHeight(), 154);
#ifdef _WIN32
    // Centred with the frame that Windows adds.
    EXPECT_EQ(FrmPath->Left(), (1024 - FrmPath->Width()) / 2);
    EXPECT_EQ(FrmPath->Top(), (768 - FrmPath->Height()) / 2);
#else
    // The offscreen platform adds its frame only once the window is shown.
    EXPECT_EQ(FrmPath->Left(), (1024 - 427) / 2);
    // Integer halves: 597 / 2 gives 298 for the left edge, and 614 / 2 gives 307 for the top.
    EXPECT_EQ(FrmPath->Top(), (768 - 154) / 2);
#endif
    EXPECT_TRUE(FrmPath->Modal());
    EXPECT_EQ(FrmPath->Color(), vcl::TColor::clBtnFace);
    EXPECT_EQ(FrmPath->ActiveControl(), FrmPath->BttnAkzeptieren);
    EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\NAL_TEP");
    EXPECT_TRUE(FrmPath->EdtPath->ReadOnly());
    EXPECT_EQ(FrmPath->EdtPath->Font().Height, 20);
    // Left, top, width and height: 9 + 409 leaves 9 px free at the right of the 427 px client
    // width.
    EXPECT_EQ(FrmPath->EdtPath->BoundsRect(), (vcl::TRect{9, 35, 409, 31}));
    EXPECT_FALSE(FrmPath->LblTmpPath->Showing());
    EXPECT_EQ(FrmPath->Label1->Caption(), "Installiere im Verzeichnis...");
    EXPECT_EQ(FrmPath->BttnAendern->Caption(), "Ändern");

    // Tab order: Akzeptieren, Ändern, Abbrechen, the edit.
    testdriver::PressKey(*FrmPath, Key::kTab);
    EXPECT_EQ(FrmPath->ActiveControl(), FrmPath->BttnAendern);
    testdriver::PressKey(*FrmPath, Key::kTab);
    EXPECT_EQ(FrmPath->ActiveControl(), FrmPath->BttnAbbrechen);
    testdriver::PressKey(*FrmPath, Key::kTab);
    EXPECT_EQ(FrmPath->ActiveControl(), FrmPath->EdtPath);

    // Esc presses no button.
    testdriver::PressKey(*FrmPath, Key::kEscape);
    EXPECT_TRUE(FrmPath->Showing());
    // Closes the dialog, without which WithDialog would not return.
    FrmPath->BttnAbbrechen->Click();
  });
  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
}

TEST_F(PathDialogTest, AcceptingTheDefaultStoresItWithABackslashAndStartsTheInstallation) {
  // Enter presses Akzeptieren, which has the focus when the dialog opens.
  WithDialog([] { testdriver::PressKey(*FrmPath, Key::kReturn); });
  EXPECT_EQ(FrmSetup->TargetPath.Str(), "C:\\NAL_TEP\\");
  EXPECT_TRUE(FrmSetup->TmrFileCopy->Enabled());
  EXPECT_FALSE(FrmPath->Showing());
}

// The backslash is added only where the path lacks one and there is room for it. From 258
// characters the first 255 are kept, which leaves no room, so the stored path ends in "x".
TEST_F(PathDialogTest, EveryCloseStoresThePathEndingInABackslash) {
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
      // Read-only holds for typing; the program can still set the text.
      FrmPath->EdtPath->SetText(c.shown);
      testdriver::CloseByCloseBox(*FrmPath);
    });
    EXPECT_EQ(FrmSetup->TargetPath.Str(), c.stored) << '"' << c.shown << '"';
  }
  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled()) << "the close box starts nothing";
}

TEST_F(PathDialogTest, ASecondDialogShowsWhatTheFirstStored) {
  testsupport::MakeHostDir(drive_.Host("Programme"));
  // Lives outside both lambdas, since the second compares its own dialog with it.
  TFrmPath* first = nullptr;
  WithDialog([&] {
    first = FrmPath;
    ChooseDirectory(drive_.Win("Programme"));
    testdriver::CloseByCloseBox(*FrmPath);
  });
  EXPECT_EQ(FrmSetup->TargetPath.Str(), drive_.Win("Programme") + "\\");

  WithDialog([&] {
    // The comparison means something because the first form still exists; a freed one could have
    // its address used again.
    EXPECT_NE(FrmPath, first) << "a new dialog each time";
    // The second dialog starts from the stored target and not from the default, so the backslash
    // is already in the edit.
    EXPECT_EQ(FrmPath->EdtPath->Text(), drive_.Win("Programme") + "\\");
    FrmPath->BttnAbbrechen->Click();
  });
  EXPECT_EQ(FrmSetup->TargetPath.Str(), drive_.Win("Programme") + "\\");
  EXPECT_FALSE(first->Showing());
}

TEST_F(PathDialogTest, AbbrechenDiscardsWhatTheChooserChanged) {
  testsupport::MakeHostDir(drive_.Host("Programme"));
  WithDialog([&] {
    ChooseDirectory(drive_.Win("Programme"));
    EXPECT_EQ(FrmPath->EdtPath->Text(), drive_.Win("Programme"));
    FrmPath->BttnAbbrechen->Click();
  });
  // Abbrechen stores as well, but the path from before the chooser: the default, now with its
  // backslash.
  EXPECT_EQ(FrmSetup->TargetPath.Str(), "C:\\NAL_TEP\\");
  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
}

TEST_F(PathDialogTest, TheCloseBoxKeepsWhatTheChooserChangedButInstallsNothing) {
  testsupport::MakeHostDir(drive_.Host("Programme"));
  WithDialog([&] {
    ChooseDirectory(drive_.Win("Programme"));
    testdriver::CloseByCloseBox(*FrmPath);
  });
  // The same steps as with Abbrechen, yet the chosen directory is stored. Only Akzeptieren also
  // starts the copy timer.
  EXPECT_EQ(FrmSetup->TargetPath.Str(), drive_.Win("Programme") + "\\");
  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
}

TEST_F(PathDialogTest, AChooserStaysOpenAfterItsDialogCloses) {
  TFrmVerzeichniswahl* chooser = nullptr;
  WithDialog([&] {
    FrmPath->BttnAendern->Click();
    chooser = FrmPath->ChooserForm;
    // Accepts the dialog while its chooser is still open.
    FrmPath->BttnAkzeptieren->Click();
  });
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->Showing());
  // The end of the modal dialog must leave the chooser able to take input, which the click below
  // then uses.
  EXPECT_TRUE(chooser->Enabled());
  testdriver::Click(*chooser->BttnAkzeptieren);  // and usable
  EXPECT_FALSE(chooser->Showing());
}

}  // namespace
