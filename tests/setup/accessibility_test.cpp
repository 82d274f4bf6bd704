// What the core decides a screen reader is told of each window and
// control (vcl::AccessibilityOf), for the three windows as the program
// makes them; the widget sets' tests ask the same of Qt's bridge (AT-SPI)
// and of MSAA.
#include <string>
#include <vector>

#include "setup_fixture.h"
#include "src/installPath/installPath.h"
#include "src/installPath1/installPath1.h"
#include "vcl/accessibility.h"

namespace {

using vcl::TAccessibleRole;

struct Expected {
  const char* what;
  const vcl::TControl* control;
  TAccessibleRole role;
  std::string name;
  bool hidden;
};

void ExpectAll(const std::vector<Expected>& table) {
  for (const Expected& expected : table) {
    const vcl::TAccessibility got = vcl::AccessibilityOf(*expected.control);
    EXPECT_EQ(got.role, expected.role) << expected.what;
    EXPECT_EQ(got.name, expected.name) << expected.what;
    EXPECT_EQ(got.hidden, expected.hidden) << expected.what;
  }
}

class AccessibilityTest : public SetupWindowTest {};

// Each title is read once: the grey label painted first beneath its white
// twin is its shadow. The gauge is a progress bar.
TEST_F(AccessibilityTest, SetupWindowTitlesOnceAndTheGauge) {
  const std::string title = "NAL TEP TRAINING Merrow Version 1.1";
  ExpectAll({
      {"window", FrmSetup, TAccessibleRole::kWindow, "Setup ...", false},
      {"shadow of the title", FrmSetup->LblNALTEPTrainingSchatten, TAccessibleRole::kLabel, title,
       true},
      {"shadow of Setup", FrmSetup->LblSetupSchatten, TAccessibleRole::kLabel, "Setup", true},
      {"Setup", FrmSetup->LblSetup, TAccessibleRole::kLabel, "Setup", false},
      {"title", FrmSetup->LblNALTEPTraining, TAccessibleRole::kLabel, title, false},
      {"gauge", FrmSetup->Gauge1, TAccessibleRole::kProgressBar, "Fortschritt", false},
      {"Starten", FrmSetup->BttnStarten, TAccessibleRole::kButton, "Starten", false},
  });
}

// The dialog's path edit is named by the label that belongs to it; the
// path label out of sight is hidden. The chooser's lists are named by
// their group boxes, and a message window is a dialog named by its caption.
TEST_F(AccessibilityTest, DialogChooserAndMessageWindow) {
  vcl::Application->CreateForm(FrmPath);
  FrmPath->Show();
  FrmPath->BttnAendern->Click();
  TFrmVerzeichniswahl* chooser = FrmPath->ChooserForm;
  ASSERT_NE(chooser, nullptr);
  const std::string label = "Installiere im Verzeichnis...";
  ExpectAll({
      {"dialog", FrmPath, TAccessibleRole::kDialog, "Zielverzeichnis...", false},
      {"label", FrmPath->Label1, TAccessibleRole::kLabel, label, false},
      {"path edit", FrmPath->EdtPath, TAccessibleRole::kEdit, label, false},
      {"path label", FrmPath->LblTmpPath, TAccessibleRole::kLabel, FrmPath->LblTmpPath->Caption(),
       true},
      {"chooser", chooser, TAccessibleRole::kWindow, "Verzeichniswahl", false},
      {"drive group", chooser->GroupBox2, TAccessibleRole::kGroupBox, "Laufwerk", false},
      {"drive box", chooser->DriveComboBox1, TAccessibleRole::kComboBox, "Laufwerk", false},
      {"directory list", chooser->DirectoryListBox1, TAccessibleRole::kList, "Verzeichnis", false},
  });
  EXPECT_EQ(vcl::LineDescription(chooser->DriveComboBox1->Lines().front()), "Festplatte");
  EXPECT_EQ(vcl::LineDescription(chooser->DirectoryListBox1->Lines().front()), "Geöffneter Ordner");

  const vcl::TAccessibility message =
      vcl::MessageAccessibility({vcl::MessageKind::kMessageDialog, "Fehler",
                                 "Folgender Fehler trat auf: X", vcl::MessageIcon::kStop});
  EXPECT_EQ(message.role, TAccessibleRole::kDialog);
  EXPECT_EQ(message.name, "Fehler");
  EXPECT_EQ(message.description, "") << "the text is read as the label's, once";
  EXPECT_EQ(vcl::MessageIconName(vcl::MessageIcon::kStop), "Stopp");
}

}  // namespace
