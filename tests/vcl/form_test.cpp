#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/messages.h"
#include "vcl/controls.h"
#include "vcl/events.h"
#include "vcl/form.h"

namespace {

// A small form built in code: two buttons, the second one the cancel
// button, and a record of what its handlers saw.
class TTestForm : public vcl::TForm {
 public:
  TTestForm() {
    BttnEins = new vcl::TButton(this);
    BttnEins->setObjectName("BttnEins");
    BttnEins->setGeometry(10, 10, 85, 28);
    BttnZwei = new vcl::TButton(this);
    BttnZwei->setObjectName("BttnZwei");
    BttnZwei->setGeometry(100, 10, 85, 28);
    BttnZwei->SetCancel(true);
    BttnEins->setProperty("TabOrder", 1);  // the second control comes first
    BttnZwei->setProperty("TabOrder", 0);
    resize(200, 50);
    Loaded();
    vcl::Connect(BttnEins, &QPushButton::clicked, this, &TTestForm::BttnEinsClick);
    vcl::Connect(BttnZwei, &QPushButton::clicked, this, &TTestForm::BttnZweiClick);
    vcl::Connect(this, &vcl::TForm::OnClose, this, &TTestForm::FormClose);
  }

  void BttnEinsClick() {
    events.push_back("Eins");
    if (closeOnEins) {
      Close();
      events.push_back("Eins done");
    }
    if (throwOnEins) throw std::runtime_error("Etwas ging schief");
  }
  void BttnZweiClick() { events.push_back("Zwei"); }
  void FormClose() { events.push_back("FormClose"); }

  vcl::TButton* BttnEins;
  vcl::TButton* BttnZwei;
  std::vector<std::string> events;
  bool closeOnEins = false;
  bool throwOnEins = false;
};

TEST(Form, GivesTheFocusToTheFirstControlInTabOrder) {
  TTestForm form;
  form.Show();
  EXPECT_EQ(form.focusWidget(), form.BttnZwei);
}

TEST(Form, TabAndShiftTabFollowTheStoredTabOrder) {
  TTestForm form;
  form.Show();
  QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(form.focusWidget(), form.BttnEins);
  QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(form.focusWidget(), form.BttnZwei);
  QTest::keyClick(form.focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(form.focusWidget(), form.BttnEins);
  form.BttnZwei->setEnabled(false);
  QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(form.focusWidget(), form.BttnEins) << "a disabled control is passed over";
}

TEST(Form, EnterPressesTheFocusedButtonAndEscTheCancelButton) {
  TTestForm form;
  form.Show();
  form.BttnEins->setFocus();
  QTest::keyClick(form.BttnEins, Qt::Key_Return);
  QTest::keyClick(form.BttnEins, Qt::Key_Enter);
  QTest::keyClick(form.BttnEins, Qt::Key_Escape);
  EXPECT_EQ(form.events, (std::vector<std::string>{"Eins", "Eins", "Zwei"}));
  EXPECT_TRUE(form.isVisible()) << "no button closes a window by itself";
}

TEST(Form, EscPressesNothingWithoutACancelButton) {
  TTestForm form;
  form.BttnZwei->SetCancel(false);
  form.Show();
  QTest::keyClick(form.BttnEins, Qt::Key_Escape);
  EXPECT_TRUE(form.events.empty());
  EXPECT_TRUE(form.isVisible());
}

TEST(Form, CloseRunsTheCloseHandlerAndOnlyHides) {
  TTestForm form;
  form.Show();
  form.close();  // the close box
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.events, std::vector<std::string>{"FormClose"});
  form.Show();  // still there
  EXPECT_TRUE(form.isVisible());
}

TEST(Form, AModalWindowClosesAfterTheHandlerThatClosedItHasReturned) {
  TTestForm form;
  form.closeOnEins = true;
  QTimer::singleShot(0, [&] { form.BttnEins->click(); });
  form.ShowModal();
  EXPECT_EQ(form.events, (std::vector<std::string>{"Eins", "Eins done", "FormClose"}));
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.isModal());
}

TEST(Form, AnErrorInAHandlerGoesToTheDefaultErrorDisplayAndTheProgramGoesOn) {
  testsupport::ClearMessages();
  TTestForm form;
  form.throwOnEins = true;
  form.Show();
  form.BttnEins->click();
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  const vcl::MessageRequest& shown = testsupport::Messages()[0];
  EXPECT_EQ(shown.kind, vcl::MessageKind::kExceptionDisplay);
  EXPECT_EQ(shown.text, "Etwas ging schief.");
  EXPECT_EQ(shown.caption, vcl::Application->Title());
  EXPECT_EQ(shown.icon, vcl::MessageIcon::kStop);
  form.BttnZwei->click();
  EXPECT_EQ(form.events.back(), "Zwei");
}

TEST(Form, SetBoundsSetsTheOuterGeometryOfAFixedWindow) {
  TTestForm form;
  form.setProperty("BorderStyle", "bsSingle");
  form.setFixedSize(200, 50);
  form.SetBounds(0, 0, 640, 480);
  EXPECT_EQ(form.Width(), 640);
  EXPECT_EQ(form.Height(), 480);
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
}

}  // namespace
