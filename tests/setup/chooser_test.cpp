// The directory chooser, opened by "Ändern" in a target directory dialog.
#include <filesystem>
#include <string>
#include <vector>

#include "setup_fixture.h"
#include "src/installPath/installPath.h"
#include "src/installPath1/installPath1.h"
#include "support/driver.h"
#include "support/fuse_disc.h"
#include "support/loop_volume.h"
#include "support/package.h"

namespace {

using testdriver::Key;
using testsupport::Messages;
using Texts = std::vector<std::string>;

// Gives the tests a small directory tree on the temporary drive C: and an open target directory
// dialog. A test calls OpenChooser itself, so it can first add drives or directories that the
// chooser is to find.
class ChooserTest : public SetupWindowTest {
 protected:
  void SetUp() override {
    // The base class comes first: it clears the recorded messages and creates the setup window.
    SetupWindowTest::SetUp();
    for (const char* dir : {"beta", "Alpha", ".versteckt", "gamma", "Alpha/innen"}) {
      testsupport::MakeHostDir(drive_.Host(dir));
    }
    OpenDialog();
  }

  // Puts a new form into the global FrmPath on each call, so a test that still needs the earlier
  // dialog must keep its pointer. Show returns at once, unlike the modal dialog behind "Starten",
  // and the test can go on in a straight line.
  void OpenDialog() {
    vcl::Application->CreateForm(FrmPath);
    FrmPath->Show();
  }

  // ChooserForm is read after the click, because the click is what opens the chooser, and from the
  // dialog that FrmPath names at that moment.
  TFrmVerzeichniswahl* OpenChooser() {
    FrmPath->BttnAendern->Click();
    return FrmPath->ChooserForm;
  }

  static Texts Lines(const std::vector<vcl::TListLine>& lines) {
    Texts texts;
    texts.reserve(lines.size());
    for (const vcl::TListLine& line : lines) texts.push_back(line.text);
    return texts;
  }

  static std::string ShownDrive(const vcl::TDriveComboBox* box) {
    // An index of -1 turns into a huge unsigned value, at which at() throws instead of reading
    // outside the list.
    return box->Lines().at(static_cast<std::size_t>(box->ItemIndex())).text;
  }

  // Counts the announcements of a directory list, then runs its handler.
  static void CountChanges(vcl::TDirectoryListBox* list, int& changes) {
    // The old handler is copied into the lambda before the assignment replaces it, so a change
    // still reaches the path edit. The counter is held by reference and must outlive the
    // announcements.
    list->OnChange = [&changes, handler = list->OnChange] {
      ++changes;
      handler();
    };
  }

  // Opening a directory in the chooser moves the working directory of the whole process, which is
  // compared with host paths here.
  static std::string ProcessDirectory() { return std::filesystem::current_path().string(); }
};

TEST_F(ChooserTest, OpensBelowTheDialogOnDriveCsCurrentDirectory) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  EXPECT_EQ(chooser->Caption(), "Verzeichniswahl");
  EXPECT_EQ(chooser->ClientWidth(), 427);
  EXPECT_EQ(chooser->ClientHeight(), 203);
  EXPECT_EQ(chooser->Left(), FrmPath->Left());
  // Directly beneath the dialog, with the same left edge.
  EXPECT_EQ(chooser->Top(), FrmPath->Top() + FrmPath->Height());
  EXPECT_EQ(chooser->ActiveControl(), chooser->BttnAbbrechen);
  // While a chooser is open its dialog offers no second one, and the path edit can be typed into.
  // Closing the chooser reverses both.
  EXPECT_FALSE(FrmPath->BttnAendern->Enabled());
  EXPECT_FALSE(FrmPath->EdtPath->ReadOnly());

  // Tab order: Abbrechen, Akzeptieren, the directory list, the drive box.
  for (vcl::TControl* next :
       std::vector<vcl::TControl*>{chooser->BttnAkzeptieren, chooser->DirectoryListBox1,
                                   chooser->DriveComboBox1, chooser->BttnAbbrechen}) {
    // The fourth Tab comes back to Abbrechen, where the focus began.
    testdriver::PressKey(*chooser, Key::kTab);
    EXPECT_EQ(chooser->ActiveControl(), next) << next->Name();
  }

  // The root's line, then the subdirectories without regard to case and
  // without hidden ones.
  EXPECT_EQ(Lines(chooser->DirectoryListBox1->Lines()), Texts({"C:\\", "Alpha", "beta", "gamma"}));
  EXPECT_EQ(chooser->DirectoryListBox1->ItemIndex(), 0);
  ASSERT_EQ(chooser->DriveComboBox1->Lines().size(), 1u);
  // The test sets no label for this volume, so what follows the bracket is left open.
  EXPECT_TRUE(ShownDrive(chooser->DriveComboBox1).starts_with("c: ["));

  // Creating the chooser announces nothing, though the hidden label knows.
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\NAL_TEP");
  EXPECT_EQ(FrmPath->LblTmpPath->Caption(), "C:\\");
}

TEST_F(ChooserTest, ClicksAndArrowsOnlyMoveTheHighlightDoubleClickAndEnterOpen) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  vcl::TDirectoryListBox* list = chooser->DirectoryListBox1;
  int changes = 0;
  CountChanges(list, changes);
  list->SetFocus();

  testdriver::ClickLine(*list, 1);
  testdriver::PressKey(*list, Key::kDown);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\NAL_TEP");

  testdriver::PressKey(*list, Key::kUp);
  testdriver::PressKey(*list, Key::kReturn);  // opens "Alpha"
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\Alpha");
  EXPECT_EQ(ProcessDirectory(), drive_.Host("Alpha"));
  // The list holds the path from the root down to the open directory, then its subdirectories, so
  // "beta" and "gamma" are gone.
  EXPECT_EQ(Lines(list->Lines()), Texts({"C:\\", "Alpha", "innen"}));

  testdriver::DoubleClickLine(*list, 0);  // back to the root
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\");
  EXPECT_EQ(ProcessDirectory(), drive_.Root());
  // One announcement for opening "Alpha" and one for returning to the root; the highlight moves
  // added none.
  EXPECT_EQ(changes, 2);

  testdriver::PressKey(*list, Key::kReturn);  // the current directory: nothing to announce
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(chooser->Showing()) << "Enter in the list presses no button";
}

// What comes back is the path from before the chooser opened, not the last directory but one: two
// moves and the typed text are all undone.
TEST_F(ChooserTest, AbbrechenRestoresThePathShownBeforeEvenAfterTyping) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  chooser->DirectoryListBox1->SetDirectory("C:\\Alpha");
  chooser->DirectoryListBox1->SetDirectory("C:\\Alpha\\innen");
  testdriver::TypeText(*FrmPath->EdtPath, "\\getippt");
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\Alpha\\innen\\getippt");
  testdriver::Click(*chooser->BttnAbbrechen);

  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\NAL_TEP");
  EXPECT_FALSE(chooser->Showing());
  EXPECT_TRUE(FrmPath->EdtPath->ReadOnly());
  EXPECT_TRUE(FrmPath->BttnAendern->Enabled());
}

TEST_F(ChooserTest, AkzeptierenKeepsTheChoiceAndAtOnceChangesNothing) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  testdriver::Click(*chooser->BttnAkzeptieren);
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\NAL_TEP");

  chooser = OpenChooser();
  EXPECT_NE(chooser, nullptr);
  chooser->DirectoryListBox1->SetDirectory("C:\\gamma");
  testdriver::CloseByCloseBox(*chooser);  // the close box keeps the choice too
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\gamma");
  EXPECT_TRUE(FrmPath->BttnAendern->Enabled());
}

// The same directory is built in two spellings, with slashes for the host and backslashes for the
// program. Each name has 43 characters, so the path is 2 + 5 * 44 = 222 characters long.
TEST_F(ChooserTest, ADeepPathReachesTheEditInFull) {
  std::string relative;
  std::string windows = "C:";
  for (int level = 1; level <= 5; ++level) {
    const std::string name = "Ein sehr langer Verzeichnisname der Ebene " + std::to_string(level);
    relative += (relative.empty() ? "" : "/") + name;
    windows += "\\" + name;
  }
  testsupport::MakeHostDir(drive_.Host(relative));
  TFrmVerzeichniswahl* chooser = OpenChooser();
  chooser->DirectoryListBox1->SetDirectory(windows);
  EXPECT_EQ(FrmPath->EdtPath->Text(), windows);
  // The root and five levels; the deepest has no subdirectories to add.
  EXPECT_EQ(chooser->DirectoryListBox1->Lines().size(), 6u);
}

TEST_F(ChooserTest, ChoosingTheShownDriveAgainAnnouncesNothing) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  int changes = 0;
  CountChanges(chooser->DirectoryListBox1, changes);
  testdriver::ChooseLine(*chooser->DriveComboBox1, chooser->DriveComboBox1->ItemIndex());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\NAL_TEP");
}

TEST_F(ChooserTest, AnotherDriveShowsItsCurrentDirectory) {
  const std::string other = drive_.AddDrive('E', "laufwerk-e");
  testsupport::MakeHostDir(other + "/Daten");
  TFrmVerzeichniswahl* chooser = OpenChooser();
  ASSERT_EQ(chooser->DriveComboBox1->Lines().size(), 2u);
  testdriver::ChooseLine(*chooser->DriveComboBox1, 1);
  EXPECT_EQ(chooser->DriveComboBox1->Drive(), 'E');
  EXPECT_TRUE(ShownDrive(chooser->DriveComboBox1).starts_with("e:"));
  // Unlike the creation of the chooser, a change of drive is announced and reaches the edit.
  EXPECT_EQ(FrmPath->EdtPath->Text(), "E:\\");
  EXPECT_EQ(Lines(chooser->DirectoryListBox1->Lines()), Texts({"E:\\", "Daten"}));
  EXPECT_EQ(ProcessDirectory(), other);
}

TEST_F(ChooserTest, ADriveThatIsNotReadyChangesNothingAndIsReported) {
  // The drive letter exists but its host directory is not created, so the drive can be chosen and
  // not read.
  drive_.AddDrive('D', "kein-medium", /*create=*/false);
  TFrmVerzeichniswahl* chooser = OpenChooser();
  chooser->DirectoryListBox1->SetDirectory("C:\\Alpha");
  const Texts before = Lines(chooser->DirectoryListBox1->Lines());

  testdriver::ChooseLine(*chooser->DriveComboBox1, 1);  // d:

  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].kind, vcl::MessageKind::kExceptionDisplay);
  EXPECT_EQ(Messages()[0].text, "I/O-Fehler 21.");
  EXPECT_EQ(chooser->DriveComboBox1->Drive(), 'C');
  EXPECT_TRUE(ShownDrive(chooser->DriveComboBox1).starts_with("c:"));
  EXPECT_EQ(Lines(chooser->DirectoryListBox1->Lines()), before);
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\Alpha");
  EXPECT_EQ(ProcessDirectory(), drive_.Host("Alpha"));
  EXPECT_TRUE(chooser->Showing());
}

TEST_F(ChooserTest, AVanishedDirectoryChangesNothingAndIsReported) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  // Removed after the chooser has read the root, so its line is still there to be opened.
  std::filesystem::remove(drive_.Host("gamma"));
  vcl::TDirectoryListBox* list = chooser->DirectoryListBox1;
  list->SetFocus();
  list->SetItemIndex(3);  // "gamma"
  testdriver::PressKey(*list, Key::kReturn);

  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "Ungültiger Dateiname.");
  EXPECT_EQ(list->Directory(), "C:\\");
  // The failed opening does not read the directory again: "gamma" keeps its line.
  EXPECT_EQ(Lines(list->Lines()), Texts({"C:\\", "Alpha", "beta", "gamma"}));
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\NAL_TEP");
  EXPECT_EQ(ProcessDirectory(), drive_.Root());
}

// A real labelled volume as drive D:, chosen in the drive box and installed
// onto; its label comes from the volume itself where udev keeps no links.
TEST_F(ChooserTest, ALabelledVolumeReadsWithItsLabelInLowerCaseAndTakesTheInstallation) {
  testsupport::LoopVolume volume(drive_.Host("daten.img"), drive_.AddDrive('D', "daten"),
                                 "NALDaten");
  // A machine that cannot mount the image tells nothing about the chooser, so the test is skipped
  // rather than failed.
  if (!volume.mounted()) GTEST_SKIP() << volume.why();
  const testsupport::Package package = testsupport::MakePackage(7, testsupport::SmallShape());
  testsupport::MakeHostDir(drive_.Host("medium"));
  testsupport::WriteHostFile(drive_.Host("medium/NALTEP"), package.Encode());
  FrmSetup->SourcePath = "C:\\medium\\";

  TFrmVerzeichniswahl* chooser = OpenChooser();
  testdriver::ChooseLine(*chooser->DriveComboBox1, 1);
  EXPECT_EQ(ShownDrive(chooser->DriveComboBox1), "d: [naldaten]");
  testdriver::Click(*chooser->BttnAkzeptieren);
  testdriver::Click(*FrmPath->BttnAkzeptieren);
  // The root already ends in a backslash, so none is added. A wrong target stops the test before
  // anything is installed there.
  ASSERT_EQ(FrmSetup->TargetPath.Str(), "D:\\");
  // The dialog was shown directly and not through "Starten", so the test starts the installation
  // itself.
  FrmSetup->RunInstallation();

  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "Die Installation wurde erfolgreich beendet!");
  EXPECT_EQ(testsupport::ReadHostFile(drive_.Host("daten/NALTrain.exe")), package.programFile);
}

// A disc image mounted through FUSE as drive D:, the medium: the drive box
// shows a CD drive with the disc's label, and setup installs from the disc.
TEST_F(ChooserTest, ADiscImageIsACdDriveWithItsLabelAndTheMediumToInstallFrom) {
  const testsupport::Package package = testsupport::MakePackage(8, testsupport::SmallShape());
  testsupport::FuseDisc disc(drive_.Host("disc.iso"), drive_.AddDrive('D', "disc"), "NALTEP",
                             {{"NALTEP", package.Encode()}});
  if (!disc.mounted()) GTEST_SKIP() << disc.why();
  FrmSetup->SourcePath = "D:\\";

  TFrmVerzeichniswahl* chooser = OpenChooser();
  const vcl::TListLine discLine = chooser->DriveComboBox1->Lines().at(1);
  EXPECT_EQ(discLine.text, "d: [naltep]");
  EXPECT_EQ(discLine.icon, vcl::TLineIcon::kDriveCdRom);
  // Accepted without a move, so the default target on C: stays, although the medium is drive D:.
  testdriver::Click(*chooser->BttnAkzeptieren);
  testdriver::Click(*FrmPath->BttnAkzeptieren);
  ASSERT_EQ(FrmSetup->TargetPath.Str(), "C:\\NAL_TEP\\");
  FrmSetup->RunInstallation();

  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "Die Installation wurde erfolgreich beendet!");
  EXPECT_EQ(testsupport::ReadHostFile(drive_.Host("NAL_TEP/NALTrain.exe")), package.programFile);
}

TEST_F(ChooserTest, AChooserFromASecondDialogWritesIntoThatDialog) {
  TFrmPath* first = FrmPath;
  // Closing does not destroy the form: its edit is read again at the end of the test.
  first->BttnAbbrechen->Click();
  OpenDialog();
  ASSERT_NE(FrmPath, first);
  TFrmVerzeichniswahl* chooser = OpenChooser();
  chooser->DirectoryListBox1->SetDirectory("C:\\beta");
  EXPECT_EQ(FrmPath->EdtPath->Text(), "C:\\beta");
  // The chooser must write into the dialog that opened it, and the closed one keeps its own text.
  EXPECT_EQ(first->EdtPath->Text(), "C:\\NAL_TEP");
  EXPECT_EQ(FrmPath->LblTmpPath->Caption(), "C:\\beta");
}

}  // namespace
