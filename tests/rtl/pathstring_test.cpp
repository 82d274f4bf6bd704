/*
 * Checks a string type that holds at most 255 UTF-8 characters, not bytes, and remembers in a flag
 * whether text was cut. Two tables drive the checks: texts go in by construction, assignment, +=
 * and +, and the text kept, its length and the flag are compared with the expected row. Pieces of
 * one to four bytes are repeated around the limit, so that counting bytes and counting characters
 * give different results.
 */
#include "rtl/pathstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtl::PathString;

// Counts pieces, not bytes: Repeat(kAe, 255) is 255 characters in 510 bytes. Zero times gives an
// empty text.
std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kAe = "ä";    // two bytes
const std::string kEuro = "€";  // three bytes
const std::string kNote = "𝄞";  // four bytes

struct AssignCase {
  const char* what;
  std::string text;
  std::string kept;
  // Counted in characters, so 255 umlauts give 255 although they take 510 bytes.
  std::size_t length;
  bool truncated;
};

// In the straddling case 254 letters and a two-byte umlaut make 256 bytes but 255 characters: the
// umlaut stays whole, and the "b" after it is dropped and sets the flag.
TEST(PathStringTest, AssigningKeepsTheFirst255Characters) {
  const std::vector<AssignCase> cases = {
      {"empty", "", "", 0, false},
      {"254 ASCII", Repeat("a", 254), Repeat("a", 254), 254, false},
      {"255 ASCII", Repeat("a", 255), Repeat("a", 255), 255, false},
      {"256 ASCII", Repeat("a", 256), Repeat("a", 255), 255, true},
      {"far too long", Repeat("a", 1000), Repeat("a", 255), 255, true},
      {"255 umlauts", Repeat(kAe, 255), Repeat(kAe, 255), 255, false},
      {"256 umlauts", Repeat(kAe, 256), Repeat(kAe, 255), 255, true},
      {"umlaut as 255th", Repeat("a", 254) + kAe, Repeat("a", 254) + kAe, 255, false},
      {"umlaut as 256th", Repeat("a", 255) + kAe, Repeat("a", 255), 255, true},
      {"umlaut straddling 255 bytes", Repeat("a", 254) + kAe + "b", Repeat("a", 254) + kAe, 255,
       true},
      {"three-byte as 255th", Repeat("a", 254) + kEuro + "x", Repeat("a", 254) + kEuro, 255, true},
      {"four-byte as 255th", Repeat("a", 254) + kNote + kNote, Repeat("a", 254) + kNote, 255, true},
      {"256 four-byte", Repeat(kNote, 256), Repeat(kNote, 255), 255, true},
      // Malformed bytes count one each, so a cut still happens.
      {"stray bytes", Repeat("\xFF", 300), Repeat("\xFF", 255), 255, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PathString p(c.text);
    EXPECT_EQ(p.Str(), c.kept);
    EXPECT_EQ(p.Length(), c.length);
    EXPECT_EQ(p.Truncated(), c.truncated);
    EXPECT_EQ(rtl::Utf8Length(p.Str()), c.length);

    // Starts with other text, so an assignment that appended instead of replacing would fail.
    PathString assigned = "x";
    assigned = c.text;
    EXPECT_EQ(assigned.Str(), c.kept);
    EXPECT_EQ(assigned.Truncated(), c.truncated);
  }
}

struct AppendCase {
  const char* what;
  std::string start;
  std::string appended;
  std::string result;
  bool truncated;
};

// The starting texts all fit, so a set flag comes from the append alone. A full string stays
// unflagged when nothing is added to it.
TEST(PathStringTest, AppendingStopsAt255Characters) {
  const std::vector<AppendCase> cases = {
      {"to 254, one", Repeat("a", 254), "b", Repeat("a", 254) + "b", false},
      {"to 254, two", Repeat("a", 254), "bc", Repeat("a", 254) + "b", true},
      {"to 255, one", Repeat("a", 255), "b", Repeat("a", 255), true},
      {"to 255, nothing", Repeat("a", 255), "", Repeat("a", 255), false},
      {"to 254, umlauts", Repeat("a", 254), kAe + kAe, Repeat("a", 254) + kAe, true},
      {"to 253 umlauts, umlauts", Repeat(kAe, 253), kAe + kAe + kAe, Repeat(kAe, 255), true},
      {"to 254, four-byte", Repeat("a", 254), kNote, Repeat("a", 254) + kNote, false},
      {"to 255 umlauts, umlaut", Repeat(kAe, 255), kAe, Repeat(kAe, 255), true},
      {"short path and name", "C:\\NAL_TEP\\", "Nal.cfg", "C:\\NAL_TEP\\Nal.cfg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PathString p(c.start);
    p += c.appended;
    EXPECT_EQ(p.Str(), c.result);
    EXPECT_EQ(p.Length(), rtl::Utf8Length(c.result));
    EXPECT_EQ(p.Truncated(), c.truncated);

    // operator+ must cut and flag exactly as += does.
    PathString joined = PathString(c.start) + c.appended;
    EXPECT_EQ(joined.Str(), c.result);
    EXPECT_EQ(joined.Truncated(), c.truncated);
  }
}

TEST(PathStringTest, TruncatedFlagStaysUntilAFittingAssignment) {
  PathString p(Repeat("a", 300));
  ASSERT_TRUE(p.Truncated());

  p += "";
  EXPECT_TRUE(p.Truncated()) << "appending nothing must not forget the earlier cut";

  p = Repeat("a", 250);
  EXPECT_FALSE(p.Truncated());
  p += "bcde";  // 254: fits
  EXPECT_FALSE(p.Truncated());
  p += "fg";  // 256: cut
  EXPECT_TRUE(p.Truncated());
  // 254 characters leave room for one more: "f" becomes the 255th and "g" is lost.
  EXPECT_EQ(p.Str(), Repeat("a", 250) + "bcdef");

  p = "C:\\";
  EXPECT_FALSE(p.Truncated());

  // A copy carries the flag, so a name built from a cut one is refused too.
  PathString cut(Repeat("a", 256));
  // Appending nothing cuts nothing, so the flag can only come from the left operand.
  EXPECT_TRUE((cut + "").Truncated());
}

TEST(PathStringTest, LastCharIsAWholeCharacter) {
  EXPECT_EQ(PathString().LastChar(), "");
  EXPECT_EQ(PathString("C:\\NAL_TEP\\").LastChar(), "\\");
  EXPECT_EQ(PathString("C:\\Übungen\\Maß").LastChar(), "ß");
  EXPECT_EQ(PathString("Preis " + kEuro).LastChar(), kEuro);
  EXPECT_EQ(PathString(kNote).LastChar(), kNote);
  // A cut at 255 bytes would keep 127 umlauts and half of the next; the cut by characters leaves a
  // whole one at the end.
  EXPECT_EQ(PathString(Repeat(kAe, 300)).LastChar(), kAe);
}

TEST(PathStringTest, LengthCountsCharactersNotBytes) {
  EXPECT_EQ(rtl::Utf8Length(""), 0u);
  EXPECT_EQ(rtl::Utf8Length("C:\\Übungen"), 10u);
  // Nine bytes, three characters.
  EXPECT_EQ(rtl::Utf8Length(kAe + kEuro + kNote), 3u);
  PathString p("Größe");
  EXPECT_EQ(p.Length(), 5u);
  EXPECT_FALSE(p.Empty());
  EXPECT_TRUE(PathString().Empty());
}

}  // namespace
