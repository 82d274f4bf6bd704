// The Qt widget set's message window, shown for real.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "vcl/qt/messageform.h"
#include "vcl/screen.h"

namespace {

const vcl::MessageRequest kError{vcl::MessageKind::kMessageDialog, "Fehler",
                                 "Folgender Fehler trat auf: Datei nicht gefunden",
                                 vcl::MessageIcon::kStop};

TEST(MessageForm, EnterAndEscBothPressOk) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    vcl::qt::TMessageForm window(kError);
    // The key press is queued before exec(), which blocks until the window closes; the timer fires
    // once the window's own loop runs.
    QTimer::singleShot(0, [&] { QTest::keyClick(&window, key); });
    EXPECT_EQ(window.exec(), QDialog::Accepted) << key;
  }
}

TEST(MessageForm, HasCaptionOneOkButtonAndIsCentredAndModal) {
  vcl::qt::TMessageForm window(kError);
  EXPECT_EQ(window.windowTitle(), "Fehler");
  const auto buttons = window.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), "OK");
  EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
  // The window is never shown here, so its place must already be set by the constructor. One pixel
  // of tolerance covers the rounding when an odd or even size is halved.
  const QPoint centre = window.frameGeometry().center();
  EXPECT_NEAR(centre.x(), vcl::Screen::Width() / 2, 1);
  EXPECT_NEAR(centre.y(), vcl::Screen::Height() / 2, 1);
}

TEST(MessageForm, WrapsItsTextAtHalfTheScreenWidth) {
  vcl::MessageRequest request = kError;
  request.text.clear();
  for (int i = 0; i < 40; ++i) request.text += "Ein sehr langer Text ";
  vcl::qt::TMessageForm window(request);
  QLabel* text = nullptr;
  // Labels without text, such as one that holds just a picture, are passed over to find the one
  // with the message.
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) text = label;
  }
  ASSERT_NE(text, nullptr);
  EXPECT_LE(text->width(), vcl::Screen::Width() / 2);
  // The 840 characters must take more than three line heights, so a text merely cut off at half
  // the screen would fail.
  EXPECT_GT(text->height(), 3 * text->fontMetrics().height());
}

TEST(MessageForm, KeepsAShortTextOnOneLine) {
  vcl::qt::TMessageForm window(kError);
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    // A height hint of exactly one font line rules out a wrap, and the width check below rules out
    // a line that is cut off.
    EXPECT_EQ(label->sizeHint().height(), label->fontMetrics().height());
    EXPECT_GE(label->width(),
              label->fontMetrics().horizontalAdvance(QString::fromStdString(kError.text)));
  }
}

TEST(MessageForm, ShowsAStopIconOnlyWhenAsked) {
  vcl::MessageRequest plain{vcl::MessageKind::kMessageBox, "...", "Fertig",
                            vcl::MessageIcon::kNone};
  vcl::qt::TMessageForm withoutIcon(plain);
  vcl::qt::TMessageForm withIcon(kError);
  // Counts the labels that hold a picture; a text label has a null pixmap and adds nothing.
  auto pixmaps = [](const QDialog& d) {
    int n = 0;
    for (const QLabel* label : d.findChildren<QLabel*>()) n += label->pixmap().isNull() ? 0 : 1;
    return n;
  };
  EXPECT_EQ(pixmaps(withoutIcon), 0);
  EXPECT_EQ(pixmaps(withIcon), 1);
}

}  // namespace
