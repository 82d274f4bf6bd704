// The directory chooser, opened by "Ändern" in a target directory dialog.
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <string>

#include "setup_fixture.h"
#include "src/installPath/installPath.h"
#include "src/installPath1/installPath1.h"

namespace {

using testsupport::Messages;

class ChooserTest : public SetupWindowTest {
 protected:
  void SetUp() override {
    SetupWindowTest::SetUp();
    for (const char* dir : {"beta", "Alpha", ".versteckt", "gamma", "Alpha/innen"}) {
      testsupport::MakeHostDir(drive_.Host(dir));
    }
    OpenDialog();
  }

  void OpenDialog() {
    vcl::Application->CreateForm(FrmPath);
    FrmPath->Show();
  }

  TFrmVerzeichniswahl* OpenChooser() {
    FrmPath->BttnAendern->click();
    return FrmPath->ChooserForm;
  }

  static QStringList Lines(const vcl::TDirectoryListBox* list) {
    QStringList lines;
    for (int row = 0; row < list->count(); ++row) lines << list->item(row)->text();
    return lines;
  }

  static void ClickLine(vcl::TDirectoryListBox* list, int row, bool twice) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) {  // a double click follows a click: press, release, double click, release
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
  }

  static std::string ProcessDirectory() { return std::filesystem::current_path().string(); }
};

TEST_F(ChooserTest, OpensBelowTheDialogOnDriveCsCurrentDirectory) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  EXPECT_EQ(chooser->windowTitle(), "Verzeichniswahl");
  EXPECT_EQ(chooser->size(), QSize(427, 203));
  EXPECT_EQ(chooser->Left(), FrmPath->Left());
  EXPECT_EQ(chooser->Top(), FrmPath->Top() + FrmPath->Height());
  EXPECT_EQ(chooser->focusWidget(), chooser->BttnAbbrechen);
  EXPECT_FALSE(FrmPath->BttnAendern->isEnabled());
  EXPECT_FALSE(FrmPath->EdtPath->isReadOnly());

  // The root's line, then the subdirectories without regard to case and
  // without hidden ones.
  EXPECT_EQ(Lines(chooser->DirectoryListBox1), QStringList({"C:\\", "Alpha", "beta", "gamma"}));
  EXPECT_EQ(chooser->DirectoryListBox1->currentRow(), 0);
  ASSERT_EQ(chooser->DriveComboBox1->count(), 1);
  EXPECT_TRUE(chooser->DriveComboBox1->currentText().startsWith("c: ["));

  // Creating the chooser announces nothing, though the hidden label knows.
  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\NAL_TEP");
  EXPECT_EQ(FrmPath->LblTmpPath->text(), "C:\\");
}

TEST_F(ChooserTest, ClicksAndArrowsOnlyMoveTheHighlightDoubleClickAndEnterOpen) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  vcl::TDirectoryListBox* list = chooser->DirectoryListBox1;
  QSignalSpy changes(list, &vcl::TDirectoryListBox::OnChange);
  list->setFocus();

  ClickLine(list, 1, false);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\NAL_TEP");

  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Return);  // opens "Alpha"
  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\Alpha");
  EXPECT_EQ(ProcessDirectory(), drive_.Host("Alpha"));
  EXPECT_EQ(Lines(list), QStringList({"C:\\", "Alpha", "innen"}));

  ClickLine(list, 0, true);  // back to the root
  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\");
  EXPECT_EQ(ProcessDirectory(), drive_.Root());
  EXPECT_EQ(changes.count(), 2);

  QTest::keyClick(list, Qt::Key_Return);  // the current directory: nothing to announce
  EXPECT_EQ(changes.count(), 2);
}

TEST_F(ChooserTest, AbbrechenRestoresThePathShownBeforeEvenAfterTyping) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  chooser->DirectoryListBox1->SetDirectory("C:\\Alpha");
  chooser->DirectoryListBox1->SetDirectory("C:\\Alpha\\innen");
  QTest::keyClicks(FrmPath->EdtPath, "\\getippt");
  chooser->BttnAbbrechen->click();

  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\NAL_TEP");
  EXPECT_FALSE(chooser->isVisible());
  EXPECT_TRUE(FrmPath->EdtPath->isReadOnly());
  EXPECT_TRUE(FrmPath->BttnAendern->isEnabled());
}

TEST_F(ChooserTest, AkzeptierenKeepsTheChoiceAndAtOnceChangesNothing) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  chooser->BttnAkzeptieren->click();
  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\NAL_TEP");

  chooser = OpenChooser();
  EXPECT_NE(chooser, nullptr);
  chooser->DirectoryListBox1->SetDirectory("C:\\gamma");
  chooser->close();  // the close box keeps the choice too
  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\gamma");
  EXPECT_TRUE(FrmPath->BttnAendern->isEnabled());
}

TEST_F(ChooserTest, ADeepPathReachesTheEditInFull) {
  std::string relative;
  QString windows = "C:";
  for (int level = 1; level <= 5; ++level) {
    const std::string name = "Ein sehr langer Verzeichnisname der Ebene " + std::to_string(level);
    relative += (relative.empty() ? "" : "/") + name;
    windows += "\\" + QString::fromStdString(name);
  }
  testsupport::MakeHostDir(drive_.Host(relative));
  TFrmVerzeichniswahl* chooser = OpenChooser();
  chooser->DirectoryListBox1->SetDirectory(windows);
  EXPECT_EQ(FrmPath->EdtPath->text(), windows);
  EXPECT_EQ(chooser->DirectoryListBox1->count(), 6);
}

TEST_F(ChooserTest, ChoosingTheShownDriveAgainAnnouncesNothing) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  QSignalSpy changes(chooser->DirectoryListBox1, &vcl::TDirectoryListBox::OnChange);
  emit chooser->DriveComboBox1->activated(chooser->DriveComboBox1->currentIndex());
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\NAL_TEP");
}

TEST_F(ChooserTest, AnotherDriveShowsItsCurrentDirectory) {
  const std::string other = drive_.AddDrive('E', "laufwerk-e");
  testsupport::MakeHostDir(other + "/Daten");
  TFrmVerzeichniswahl* chooser = OpenChooser();
  ASSERT_EQ(chooser->DriveComboBox1->count(), 2);
  emit chooser->DriveComboBox1->activated(1);
  EXPECT_EQ(chooser->DriveComboBox1->Drive(), 'E');
  EXPECT_EQ(FrmPath->EdtPath->text(), "E:\\");
  EXPECT_EQ(Lines(chooser->DirectoryListBox1), QStringList({"E:\\", "Daten"}));
  EXPECT_EQ(ProcessDirectory(), other);
}

TEST_F(ChooserTest, ADriveThatIsNotReadyChangesNothingAndIsReported) {
  drive_.AddDrive('D', "kein-medium", /*create=*/false);
  TFrmVerzeichniswahl* chooser = OpenChooser();
  chooser->DirectoryListBox1->SetDirectory("C:\\Alpha");
  const QStringList before = Lines(chooser->DirectoryListBox1);

  emit chooser->DriveComboBox1->activated(1);  // d:

  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].kind, vcl::MessageKind::kExceptionDisplay);
  EXPECT_EQ(Messages()[0].text, "I/O-Fehler 21.");
  EXPECT_EQ(chooser->DriveComboBox1->Drive(), 'C');
  EXPECT_TRUE(chooser->DriveComboBox1->currentText().startsWith("c:"));
  EXPECT_EQ(Lines(chooser->DirectoryListBox1), before);
  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\Alpha");
  EXPECT_EQ(ProcessDirectory(), drive_.Host("Alpha"));
  EXPECT_TRUE(chooser->isVisible());
}

TEST_F(ChooserTest, AVanishedDirectoryChangesNothingAndIsReported) {
  TFrmVerzeichniswahl* chooser = OpenChooser();
  std::filesystem::remove(drive_.Host("gamma"));
  vcl::TDirectoryListBox* list = chooser->DirectoryListBox1;
  list->setFocus();
  list->setCurrentRow(3);  // "gamma"
  QTest::keyClick(list, Qt::Key_Return);

  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "Ungültiger Dateiname.");
  EXPECT_EQ(list->Directory(), "C:\\");
  EXPECT_EQ(Lines(list), QStringList({"C:\\", "Alpha", "beta", "gamma"}));
  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\NAL_TEP");
  EXPECT_EQ(ProcessDirectory(), drive_.Root());
}

TEST_F(ChooserTest, AChooserFromASecondDialogWritesIntoThatDialog) {
  TFrmPath* first = FrmPath;
  first->BttnAbbrechen->click();
  OpenDialog();
  ASSERT_NE(FrmPath, first);
  TFrmVerzeichniswahl* chooser = OpenChooser();
  chooser->DirectoryListBox1->SetDirectory("C:\\beta");
  EXPECT_EQ(FrmPath->EdtPath->text(), "C:\\beta");
  EXPECT_EQ(first->EdtPath->text(), "C:\\NAL_TEP");
  EXPECT_EQ(FrmPath->LblTmpPath->text(), "C:\\beta");
}

}  // namespace
