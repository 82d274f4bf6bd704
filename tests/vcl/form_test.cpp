#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/driver.h"
#include "support/messages.h"
#include "support/tempdrive.h"
#include "vcl/controls.h"
#include "vcl/filectrl.h"
#include "vcl/form.h"

namespace {

using testdriver::Key;

// A small form built in code: two buttons, the second one the cancel
// button, and a record of what its handlers saw.
class TTestForm : public vcl::TForm {
 public:
  explicit TTestForm(vcl::TForm* owner = nullptr,
                     vcl::TBorderStyle border = vcl::TBorderStyle::bsSizeable)
      : vcl::TForm(owner) {
    SetBorderStyle(border);
    BttnEins = new vcl::TButton(this);
    BttnEins->SetName("BttnEins");
    BttnEins->SetBounds(10, 10, 85, 28);
    BttnZwei = new vcl::TButton(this);
    BttnZwei->SetName("BttnZwei");
    BttnZwei->SetBounds(100, 10, 85, 28);
    BttnZwei->SetCancel(true);
    BttnEins->SetTabOrder(1);  // the second control comes first
    BttnZwei->SetTabOrder(0);
    SetClientSize(200, 50);
    Loaded();
    BttnEins->OnClick = [this] { BttnEinsClick(); };
    BttnZwei->OnClick = [this] { BttnZweiClick(); };
    OnClose = [this] { FormClose(); };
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
  EXPECT_EQ(form.ActiveControl(), form.BttnZwei);
}

TEST(Form, TabAndShiftTabFollowTheStoredTabOrder) {
  TTestForm form;
  form.Show();
  testdriver::PressKey(form, Key::kTab);
  EXPECT_EQ(form.ActiveControl(), form.BttnEins);
  testdriver::PressKey(form, Key::kTab);
  EXPECT_EQ(form.ActiveControl(), form.BttnZwei);
  testdriver::PressKey(form, Key::kShiftTab);
  EXPECT_EQ(form.ActiveControl(), form.BttnEins);
  form.BttnZwei->SetEnabled(false);
  testdriver::PressKey(form, Key::kTab);
  EXPECT_EQ(form.ActiveControl(), form.BttnEins) << "a disabled control is passed over";
}

TEST(Form, TabListSkipsHiddenAndDisabledControlsAndFollowsGroupBoxes) {
  TTestForm form;
  auto* box = new vcl::TGroupBox(&form);
  box->SetTabOrder(5);  // after both buttons
  auto* inner = new vcl::TButton(box);
  auto* innerHidden = new vcl::TButton(box);
  innerHidden->SetVisible(false);
  auto* label = new vcl::TLabel(&form);  // never takes the focus
  label->SetTabOrder(0);
  EXPECT_EQ(form.TabList(), (std::vector<vcl::TControl*>{form.BttnZwei, form.BttnEins, inner}));
  box->SetEnabled(false);
  EXPECT_EQ(form.TabList(), (std::vector<vcl::TControl*>{form.BttnZwei, form.BttnEins}));
}

TEST(Form, EnterPressesTheFocusedButtonAndEscTheCancelButton) {
  TTestForm form;
  form.Show();
  form.BttnEins->SetFocus();
  testdriver::PressKey(*form.BttnEins, Key::kReturn);
  testdriver::PressKey(*form.BttnEins, Key::kEnter);
  testdriver::PressKey(*form.BttnEins, Key::kEscape);
  EXPECT_EQ(form.events, (std::vector<std::string>{"Eins", "Eins", "Zwei"}));
  EXPECT_TRUE(form.Showing()) << "no button closes a window by itself";
}

TEST(Form, EscPressesNothingWithoutACancelButton) {
  TTestForm form;
  form.BttnZwei->SetCancel(false);
  form.Show();
  testdriver::PressKey(*form.BttnEins, Key::kEscape);
  EXPECT_TRUE(form.events.empty());
  EXPECT_TRUE(form.Showing());
}

TEST(Form, CloseRunsTheCloseHandlerAndOnlyHides) {
  TTestForm form;
  form.Show();
  testdriver::CloseByCloseBox(form);
  EXPECT_FALSE(form.Showing());
  EXPECT_EQ(form.events, std::vector<std::string>{"FormClose"});
  form.Show();  // still there
  EXPECT_TRUE(form.Showing());
}

// No window offers a minimise box, yet a window manager may minimise one
// all the same; with no taskbar to bring it back from, it comes back.
TEST(Form, AWindowThatIsMinimisedComesBack) {
  TTestForm form;
  form.Show();
  testdriver::Minimise(form);
  EXPECT_FALSE(testdriver::Minimised(form));
  EXPECT_TRUE(form.Showing());
}

TEST(Form, AModalWindowClosesAfterTheHandlerThatClosedItHasReturned) {
  TTestForm form;
  form.closeOnEins = true;
  testdriver::Later([&] {
    EXPECT_TRUE(form.Modal());
    testdriver::Click(*form.BttnEins);
  });
  form.ShowModal();
  EXPECT_EQ(form.events, (std::vector<std::string>{"Eins", "Eins done", "FormClose"}));
  EXPECT_FALSE(form.Showing());
  EXPECT_FALSE(form.Modal());
}

TEST(Form, AModalWindowClosedBeneathAnotherOneEndsAfterIt) {
  TTestForm outer;
  TTestForm inner;
  std::vector<std::string> ended;
  testdriver::Later([&] {
    testdriver::Later([&] {
      outer.Close();
      EXPECT_TRUE(outer.Modal()) << "its loop waits for the one above it";
      inner.Close();
    });
    inner.ShowModal();
    ended.push_back("inner");
  });
  outer.ShowModal();
  ended.push_back("outer");
  EXPECT_EQ(ended, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_EQ(outer.events, std::vector<std::string>{"FormClose"});
  EXPECT_EQ(inner.events, std::vector<std::string>{"FormClose"});
  EXPECT_FALSE(outer.Showing());
}

// Whatever leaves a modal window's loop, the window beneath it is usable
// again; a window already shown modally is not shown modally once more.
TEST(Form, AModalWindowGivesTheOthersBackHoweverItEndsAndIsShownModallyOnce) {
  TTestForm beneath;
  beneath.Show();
  TTestForm form(&beneath);
  form.SetCaption("Zielverzeichnis...");
  form.OnClose = [] { throw 42; };  // not an error that a handler reports
  testdriver::Later([&] {
    EXPECT_FALSE(testdriver::Usable(beneath));
    try {
      form.ShowModal();
      ADD_FAILURE() << "a second ShowModal of the same window";
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "Das Fenster \"Zielverzeichnis...\" wird schon modal angezeigt");
    }
    EXPECT_TRUE(form.Modal()) << "the first one goes on";
    form.Close();
  });
  EXPECT_THROW(form.ShowModal(), int);
  EXPECT_FALSE(form.Modal());
  EXPECT_FALSE(form.Showing());
  EXPECT_TRUE(testdriver::Usable(beneath));
}

TEST(Form, AnErrorInAHandlerGoesToTheDefaultErrorDisplayAndTheProgramGoesOn) {
  testsupport::ClearMessages();
  TTestForm form;
  form.throwOnEins = true;
  form.Show();
  testdriver::Click(*form.BttnEins);
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  const vcl::MessageRequest& shown = testsupport::Messages()[0];
  EXPECT_EQ(shown.kind, vcl::MessageKind::kExceptionDisplay);
  EXPECT_EQ(shown.text, "Etwas ging schief.");
  EXPECT_EQ(shown.caption, vcl::Application->Title());
  EXPECT_EQ(shown.icon, vcl::MessageIcon::kStop);
  testdriver::Click(*form.BttnZwei);
  EXPECT_EQ(form.events.back(), "Zwei");
}

TEST(Form, SetBoundsSetsTheOuterGeometryOfAFixedWindow) {
  TTestForm form;
  form.SetBorderStyle(vcl::TBorderStyle::bsSingle);
  form.SetBounds(0, 0, 640, 480);
  EXPECT_EQ(form.Width(), 640);
  EXPECT_EQ(form.Height(), 480);
  const vcl::TSize frame = static_cast<vcl::ws::FormPeer&>(form.Peer()).FrameExtra();
  EXPECT_EQ(form.ClientWidth(), 640 - frame.cx) << "the frame is the window system's";
}

TEST(FormDriveBox, TakesTheLineChosenInItsOpenListAndNoneLeftWithEsc) {
  testsupport::ClearMessages();
  testsupport::TempDrive drive;  // the current drive is C:
#ifndef _WIN32
  drive.AddDrive('D', "d");
#endif
  vcl::TForm form;
  form.SetClientSize(300, 300);
  auto* box = new vcl::TDriveComboBox(&form);
  box->SetBounds(10, 10, 200, 24);
  auto* list = new vcl::TDirectoryListBox(&form);
  list->SetBounds(10, 50, 200, 200);
  box->SetDirList(list);
  form.Show();
  // The last drive: D: here, Z: under Wine.
  const int last = static_cast<int>(box->Lines().size()) - 1;
  const int shown = box->ItemIndex();
  ASSERT_GT(last, 0);
  ASSERT_NE(shown, last);

  testdriver::ChooseLine(*box, last, Key::kEscape);
  EXPECT_EQ(box->ItemIndex(), shown) << "the box shows the drive it has";
  EXPECT_EQ(box->Drive(), 'C');
  EXPECT_EQ(list->Directory().substr(0, 2), "C:");

  testdriver::ChooseLine(*box, last);
  EXPECT_EQ(box->ItemIndex(), last);
  EXPECT_NE(box->Drive(), 'C');
  EXPECT_EQ(list->Directory().front(), box->Drive());
  EXPECT_TRUE(testsupport::Messages().empty());
}

// Lets the message loop handle what is waiting (activation comes as a
// message of the window system).
void HandleWaitingMessages(int milliseconds = 0) {
  bool handled = false;
  testdriver::Later([&handled] { handled = true; }, milliseconds);
  vcl::Application->ProcessMessagesUntil([&handled] { return handled; });
}

// A window that is active again, here after a window it owns has gone,
// gives the focus back to the control that had it, also to one that was
// disabled meanwhile and can take it again.
TEST(Form, AWindowActiveAgainGivesTheFocusBackToItsLastFocusedControl) {
  for (const bool disabledMeanwhile : {false, true}) {
    SCOPED_TRACE(disabledMeanwhile ? "disabled while the other window is shown" : "still enabled");
    TTestForm form;
    form.Show();
    HandleWaitingMessages();
    form.BttnEins->SetFocus();
    TTestForm other(&form);
    if (disabledMeanwhile) form.BttnEins->SetEnabled(false);
    other.Show();
    HandleWaitingMessages();
    ASSERT_EQ(other.ActiveControl(), other.BttnZwei);
    form.BttnEins->SetEnabled(true);
    other.Close();
    HandleWaitingMessages();
    testdriver::PressKey(form, Key::kReturn);
    EXPECT_EQ(form.ActiveControl(), form.BttnEins);
    EXPECT_EQ(form.events, std::vector<std::string>{"Eins"}) << "Enter goes to the focused button";
  }
}

// After a message window the window the user was in is active again, with
// the focus where it was, not the window that owns it; here a fixed-size
// window with an owner, as the chooser is.
TEST(Form, AfterAMessageWindowTheWindowTheUserWasInIsActiveAgain) {
  TTestForm form;
  form.Show();
  HandleWaitingMessages(300);
  TTestForm other(&form, vcl::TBorderStyle::bsSingle);
  other.throwOnEins = true;
  other.Show();
  HandleWaitingMessages(300);
  other.BttnEins->SetFocus();
  ASSERT_TRUE(other.Active());
  vcl::Application->SetMessageHandler(nullptr);  // the message window itself
  testdriver::Later([] { testdriver::PressKeyInMessageWindow(Key::kReturn); }, 200);
  testdriver::PressKey(other, Key::kReturn);
  testsupport::AnswerMessagesAutomatically();
  HandleWaitingMessages(300);  // a window manager may change the active window meanwhile
  EXPECT_TRUE(other.Active());
  EXPECT_FALSE(form.Active());
  EXPECT_EQ(other.ActiveControl(), other.BttnEins);
  EXPECT_EQ(other.events, std::vector<std::string>{"Eins"});
}

TEST(FormLabel, SizesItselfToItsTextInItsFont) {
  TTestForm form;
  auto* label = new vcl::TLabel(&form);
  label->SetBounds(7, 9, 1, 1);
  label->SetCaption("Installiere im Verzeichnis...");
  label->AdjustBounds();
  const vcl::TSize text = vcl::Application->TextExtent(label->Font(), label->Caption());
  EXPECT_EQ(label->BoundsRect(), (vcl::TRect{7, 9, text.cx, text.cy}));
  EXPECT_EQ(text.cy, 19) << "Arial 17 px";
  label->SetCaption("C:\\");  // a sized label follows its text
  EXPECT_EQ(label->Width(), vcl::Application->TextExtent(label->Font(), "C:\\").cx);
}

}  // namespace
