// The message window as the widget set shows it: its keys, its look, its
// place on the screen, how it wraps its text, and that it is modal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/driver.h"
#include "support/messages.h"
#include "support/watchdog.h"
#include "vcl/application.h"
#include "vcl/form.h"
#include "vcl/screen.h"

namespace {

using testdriver::Key;

const vcl::MessageRequest kError{vcl::MessageKind::kMessageDialog, "Fehler",
                                 "Folgender Fehler trat auf: Datei nicht gefunden",
                                 vcl::MessageIcon::kStop};

// What a message window showed, and whether the program's window beneath it
// was usable meanwhile.
struct Seen {
  testdriver::MessageWindowView view;
  bool windowBeneathUsable = true;
  bool looked = false;
};

// Shows the message window itself (not the tests' handler that answers it)
// over a window of the program, looks at it once it is on the screen and
// presses `key` in it. Returns when the window has gone; should the key
// not dismiss it, the test fails after a few seconds.
Seen ShowAndPress(const vcl::MessageRequest& request, Key key) {
  vcl::TForm beneath;
  beneath.SetClientSize(200, 100);
  beneath.Show();
  Seen seen;
  testdriver::Later(
      [&seen, &beneath, key] {
        seen.view = testdriver::SeeMessageWindow();
        seen.windowBeneathUsable = testdriver::Usable(beneath);
        seen.looked = true;
        testdriver::PressKeyInMessageWindow(key);
      },
      200);
  const testsupport::Watchdog watchdog(3000, "the message window stayed");
  vcl::Application->SetMessageHandler(nullptr);
  vcl::Application->ShowMessageWindow(request);
  EXPECT_TRUE(seen.looked) << "the window went before a key was pressed in it";
  vcl::Application->ProcessMessagesUntil([&seen] { return seen.looked; });
  testsupport::AnswerMessagesAutomatically();
  EXPECT_TRUE(testdriver::Usable(beneath)) << "usable again afterwards";
  return seen;
}

TEST(MessageWindow, EnterAndEscPressOk) {
  for (const Key key : {Key::kReturn, Key::kEnter, Key::kEscape}) {
    SCOPED_TRACE(static_cast<int>(key));
    ShowAndPress(kError, key);
    ASSERT_FALSE(vcl::Application->Terminated()) << "dismissed by the key";
  }
}

TEST(MessageWindow, HasItsCaptionOneOkButtonAndIsCentredModalAndAboveAll) {
  const Seen seen = ShowAndPress(kError, Key::kReturn);
  EXPECT_EQ(seen.view.caption, "Fehler");
  EXPECT_EQ(seen.view.buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(seen.windowBeneathUsable) << "the program's other windows wait";
  EXPECT_TRUE(seen.view.frame.stayOnTop);
  EXPECT_TRUE(seen.view.frame.closeBox);
  EXPECT_FALSE(seen.view.frame.minimiseBox);
  EXPECT_FALSE(seen.view.frame.maximiseBox);
  const vcl::TRect& frame = seen.view.frame.bounds;
  EXPECT_LE(std::abs(frame.Left + frame.Width / 2 - vcl::Screen::Width() / 2), 1);
  EXPECT_LE(std::abs(frame.Top + frame.Height / 2 - vcl::Screen::Height() / 2), 1);
}

// The message window writes in the form font at the screen's density.
vcl::TSize TextExtent(const std::string& text) {
  vcl::TFont font;
  font.Height = vcl::MulDiv(font.Height, vcl::Screen::PixelsPerInch(), vcl::kDesignPixelsPerInch);
  return vcl::Application->TextExtent(font, text);
}

vcl::TSize ClientOfMessage(const std::string& text, vcl::MessageIcon icon) {
  return ShowAndPress({vcl::MessageKind::kMessageBox, "...", text, icon}, Key::kReturn)
      .view.frame.client;
}

// Without an icon beside it, the text's lines make the window's height.
TEST(MessageWindow, WrapsALongTextAtHalfTheScreenWidthAndKeepsAShortOneOnOneLine) {
  const std::string word = "Fertig";
  const std::string sentence = kError.text;
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "Ein sehr langer Text ";
  const vcl::TSize oneWord = ClientOfMessage(word, vcl::MessageIcon::kNone);
  const vcl::TSize shortText = ClientOfMessage(sentence, vcl::MessageIcon::kNone);
  const vcl::TSize wrapped = ClientOfMessage(longText, vcl::MessageIcon::kNone);
  const int lineHeight = TextExtent(word).cy;
  const int halfScreen = vcl::Screen::Width() / 2;
  ASSERT_LT(TextExtent(sentence).cx, halfScreen);

  EXPECT_EQ(shortText.cy, oneWord.cy) << "one line";
  const int margins = shortText.cx - TextExtent(sentence).cx;
  EXPECT_GT(margins, 0) << "the whole sentence in its line";

  EXPECT_GE(wrapped.cy - oneWord.cy, 3 * lineHeight) << "four lines or more";
  const int wrappedWidth = wrapped.cx - margins;
  EXPECT_LE(wrappedWidth, halfScreen);
  EXPECT_GT(wrappedWidth, halfScreen - TextExtent("langer ").cx) << "lines filled up to half";
}

TEST(MessageWindow, ShowsAStopIconBesideTheTextOnlyWhenAsked) {
  const vcl::TSize plain = ClientOfMessage(kError.text, vcl::MessageIcon::kNone);
  const vcl::TSize withIcon = ClientOfMessage(kError.text, vcl::MessageIcon::kStop);
  EXPECT_GE(withIcon.cx - plain.cx, 32) << "an icon of 32 pixels or more";
}

}  // namespace
