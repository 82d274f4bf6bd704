/*
 * Checks the pending I/O code, a number kept per thread, and the German texts that belong to the
 * codes. SetInOutRes stores a code and InOutRes reads it without changing it. IOResult and
 * InOutCheck both take it away, the first by returning it, the second by raising EInOutError if it
 * is not 0.
 */
#include "rtl/inout.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "rtl/errors.h"

namespace {

// A code left by an earlier test on the same thread would break the checks that start from 0.
class InOutTest : public ::testing::Test {
 protected:
  void SetUp() override { rtl::IOResult(); }
  void TearDown() override { rtl::IOResult(); }
};

TEST_F(InOutTest, MostRecentFailureWinsAndCheckResets) {
  EXPECT_EQ(rtl::InOutRes(), 0);
  rtl::InOutCheck();  // nothing pending: no error

  rtl::SetInOutRes(2);
  rtl::SetInOutRes(103);
  EXPECT_EQ(rtl::InOutRes(), 103);

  try {
    rtl::InOutCheck();
    FAIL() << "a pending code must raise";
  } catch (const rtl::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), 103);
    EXPECT_STREQ(e.what(), "I/O-Fehler 103");
    EXPECT_EQ(rtl::InOutRes(), 0) << "the code must be reset before the error is raised";
  }
  rtl::InOutCheck();  // and once only
}

TEST_F(InOutTest, IOResultReturnsAndResets) {
  rtl::SetInOutRes(100);
  EXPECT_EQ(rtl::IOResult(), 100);
  EXPECT_EQ(rtl::IOResult(), 0);
  EXPECT_EQ(rtl::InOutRes(), 0);
}

TEST_F(InOutTest, EachThreadHasItsOwnCode) {
  rtl::SetInOutRes(32);
  // Starts at a value other than the expected 0, so the check fails if the thread never stores
  // anything.
  int seenByOther = -1;
  std::thread other([&] {
    seenByOther = rtl::InOutRes();
    rtl::SetInOutRes(5);
  });
  // After join the thread's write to seenByOther is complete and visible here, so a plain int is
  // enough.
  other.join();
  EXPECT_EQ(seenByOther, 0);
  EXPECT_EQ(rtl::InOutRes(), 32);
}

struct TextCase {
  int code;
  const char* text;
};

TEST(InOutErrorTextTest, GermanTextsOfTheCodes) {
  const std::vector<TextCase> cases = {
      {2, "Datei nicht gefunden"},
      {3, "Ungültiger Dateiname"},
      {4, "Zu viele Dateien geöffnet"},
      {5, "Dateizugriff verweigert"},
      {100, "Lesen nach Dateiende (EOF)"},
      {101, "Kapazität der Diskette/Festplatte erschöpft"},
      {106, "Ungültige numerische Eingabe"},
      // Everything else is the generic text with the code in decimal.
      {0, "I/O-Fehler 0"},
      {1, "I/O-Fehler 1"},
      {6, "I/O-Fehler 6"},
      {21, "I/O-Fehler 21"},
      {102, "I/O-Fehler 102"},
      {103, "I/O-Fehler 103"},
      {105, "I/O-Fehler 105"},
      {112, "I/O-Fehler 112"},
      {206, "I/O-Fehler 206"},
      {65535, "I/O-Fehler 65535"},
      {-1, "I/O-Fehler -1"},
  };
  // The function and the exception must give the same text, and the exception must keep the code
  // even where the text is generic.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(rtl::InOutErrorText(c.code), c.text);
    rtl::EInOutError error(c.code);
    EXPECT_EQ(error.ErrorCode(), c.code);
    EXPECT_STREQ(error.what(), c.text);
  }
}

}  // namespace
