// naltep list: every package that the setup program would not install
// cleanly is flagged, and only those.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "naltep_fixture.h"
#include "support/tempdrive.h"
#include "tools/package.h"

namespace naltep_test {
namespace {

using naltep::Problem;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::WriteHostFile;

// The 17 entries of a small sound package, each with its length field:
// some named entries empty, parts of one to three payload bytes.
std::vector<Bytes> SmallEntries() {
  std::vector<Bytes> entries;
  for (std::uint32_t i = 0; i < 17; ++i) {
    const bool part = i >= 4 && i <= 10;
    // The tests below count on these sizes: the parts at indices 4 to 10 carry payloads of 2, 3,
    // 1, 2, 3, 1 and 2 bytes, and the other entries have 0, 3, 6 or 9 bytes, with indices 0, 12
    // and 16 empty.
    entries.push_back(part ? Entry(PartData(Pattern(i % 3 + 1, i))) : Entry(Pattern(i % 4 * 3, i)));
  }
  return entries;
}

// Swaps one entry of the sound package. The index counts from zero and must be below 17; rawEntry
// has to bring its own length field, as none is added here.
Bytes With(std::size_t index, const Bytes& rawEntry) {
  std::vector<Bytes> entries = SmallEntries();
  entries[index] = rawEntry;
  return Concat(entries);
}

Bytes FirstEntries(std::size_t count) {
  std::vector<Bytes> entries = SmallEntries();
  entries.resize(count);
  return Concat(entries);
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The listing's line for the file `name`, cut into words.
std::vector<std::string> ListingLine(const std::string& listing, const std::string& name) {
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = Words(line);
    // The name has to be the third word, so a search for dat1 passes over the NALTrain.exe line,
    // which mentions dat1 further on. With no match the result is empty and fails the ElementsAre
    // check.
    if (words.size() > 2 && words[2] == name) return words;
  }
  return {};
}

class ListTest : public testing::Test {
 protected:
  // Uses the same path on each call, so a test has to finish with one package before it writes the
  // next.
  std::string Write(const Bytes& package) {
    const std::string path = drive_.Host("NALTEP");
    WriteHostFile(path, package);
    return path;
  }
  naltep::PackageReport Read(const Bytes& package) { return naltep::ReadPackage(Write(package)); }

  testsupport::TempDrive drive_;
};

// Only the first finding is compared, so a report may list others after it.
TEST_F(ListTest, EachKindOfDamageIsFlaggedAtItsEntryAndListExitsOne) {
  struct Case {
    const char* what;
    Bytes package;
    Problem problem;
    int entry;
    const char* name;  // of that entry, as the messages show it
  };
  // With counts from zero and the entry field from one, so With(6, ...) expects entry 7. Where
  // entries are missing, the first absent one is expected: 17 after FirstEntries(16), 1 for an
  // empty file. INT_MIN and INT_MAX are there because negating the one or adding to the other
  // overflows a 32-bit int.
  const Case cases[] = {
      {"negative length of the first entry", With(0, RawEntry(-1, {})), Problem::kNegativeLength, 1,
       "NALdemo.hlp"},
      {"most negative length", With(2, RawEntry(INT_MIN, Pattern(4, 1))), Problem::kNegativeLength,
       3, "bu_mess.1"},
      {"negative length of a part", With(6, RawEntry(-8, PartData(Pattern(4, 2)))),
       Problem::kNegativeLength, 7, "dat3"},
      {"negative length of the last entry", With(16, RawEntry(-1, {})), Problem::kNegativeLength,
       17, "station.2"},
      {"payload one byte longer than its part", With(4, Entry(Concat({Le32(6), Pattern(5, 3)}))),
       Problem::kPayloadTooLong, 5, "dat1"},
      {"largest payload length", With(10, Entry(Concat({Le32(INT_MAX), Pattern(5, 3)}))),
       Problem::kPayloadTooLong, 11, "dat7"},
      {"negative payload length", With(8, Entry(Concat({Le32(-1), Pattern(3, 4)}))),
       Problem::kNegativePayload, 9, "dat5"},
      {"part too short for its payload length", With(5, Entry(Pattern(3, 5))),
       Problem::kPartTooShort, 6, "dat2"},
      {"empty part", With(7, Entry({})), Problem::kPartTooShort, 8, "dat4"},
      {"an entry longer than the rest of the package", With(3, RawEntry(INT_MAX, Pattern(10, 6))),
       Problem::kDataCutShort, 4, "bu_mess.2"},
      {"the last entry longer than the rest", With(16, RawEntry(1000, Pattern(10, 6))),
       Problem::kDataCutShort, 17, "station.2"},
      {"only 16 entries", FirstEntries(16), Problem::kMissingEntries, 17, "station.2"},
      {"only four entries", FirstEntries(4), Problem::kMissingEntries, 5, "dat1"},
      {"an empty file", {}, Problem::kMissingEntries, 1, "NALdemo.hlp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(c.package);
    const naltep::PackageReport report = naltep::ReadPackage(path);
    EXPECT_FALSE(report.InstallsCleanly());
    ASSERT_FALSE(report.findings.empty());
    EXPECT_EQ(report.findings[0].problem, c.problem);
    EXPECT_EQ(report.findings[0].entry, c.entry);
    // Entries 5 to 11 are the parts joined into NALTrain.exe, so damage to one leaves the
    // program's size unknown.
    if (c.entry >= 5 && c.entry <= 11) {
      EXPECT_FALSE(report.ProgramFileSize());
    }

    const RunResult run = RunProgram(NaltepBinary(), {"list", path}, drive_.Root());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(std::to_string(c.entry) + " (" + c.name + ")"));
    EXPECT_THAT(run.err, HasSubstr("would not install this package cleanly"));
  }
}

// Cut a sound package at every length short of its whole: each is flagged,
// at the entry the cut falls in, as a cut length field, cut data, or (on an
// entry boundary) missing entries.
TEST_F(ListTest, EveryTruncationIsFlaggedWhereItFalls) {
  const std::vector<Bytes> entries = SmallEntries();
  const Bytes whole = Concat(entries);
  // Offsets of the length fields, beginning 0, 4, 11: entry 1 is a bare length field, entry 2 has
  // four bytes of length and three of data.
  std::vector<std::size_t> starts;
  std::size_t start = 0;
  for (const Bytes& entry : entries) {
    starts.push_back(start);
    start += entry.size();
  }
  // This closing offset gives entry 17 an end and stops the search below, since cut stays smaller
  // than the whole.
  starts.push_back(whole.size());

  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    std::size_t index = 0;
    while (starts[index + 1] <= cut) ++index;
    // For entry 2, which starts at 4, a cut at 4 leaves nothing of it, cuts at 5 to 7 leave part
    // of its length field, and cuts at 8 to 10 leave the field but not all three data bytes.
    const Problem expected = cut == starts[index]      ? Problem::kMissingEntries
                             : cut < starts[index] + 4 ? Problem::kLengthCutShort
                                                       : Problem::kDataCutShort;

    const naltep::PackageReport report =
        Read(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    EXPECT_FALSE(report.InstallsCleanly());
    ASSERT_FALSE(report.findings.empty());
    EXPECT_EQ(report.findings[0].problem, expected);
    EXPECT_EQ(report.findings[0].entry, static_cast<int>(index) + 1);
    for (const naltep::EntryInfo& entry : report.entries) {
      // A complete entry must end within the bytes that were kept; a cut one may state a length
      // that reaches past them, so it is skipped.
      if (entry.IsComplete()) {
        EXPECT_LE(entry.DataOffset() + entry.length, cut);
      }
    }
  }
  EXPECT_TRUE(Read(whole).InstallsCleanly());
}

// A part needs no more than its four-byte payload length, so PartData({}) is sound where an entry
// with no data at all is not.
TEST_F(ListTest, UnusualButSoundPackagesAreClean) {
  struct Case {
    const char* what;
    Bytes package;
  };
  const Case cases[] = {
      {"small package with empty entries", Concat(SmallEntries())},
      {"empty payload", With(4, Entry(PartData({})))},
      {"part with trailing bytes", With(5, Entry(PartData(Pattern(3, 1), Pattern(9, 2))))},
      {"part of only trailing bytes", With(10, Entry(PartData({}, Pattern(2, 3))))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(c.package);
    const naltep::PackageReport report = naltep::ReadPackage(path);
    EXPECT_THAT(report.findings, testing::IsEmpty());
    EXPECT_TRUE(report.InstallsCleanly());
    EXPECT_TRUE(report.ProgramFileSize().has_value());

    const RunResult run = RunProgram(NaltepBinary(), {"list", path}, drive_.Root());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out, HasSubstr("installs it cleanly"));
  }
}

// The setup program stops after entry 17: what follows is a warning only.
TEST_F(ListTest, BytesAfterTheLastEntryAreAWarning) {
  const std::string path = Write(Concat({Concat(SmallEntries()), Pattern(5, 9)}));
  const naltep::PackageReport report = naltep::ReadPackage(path);
  // Exactly one finding: the surplus is not also reported as a damaged entry 18. A report can thus
  // hold a finding and still count as clean.
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].problem, Problem::kBytesAfterLastEntry);
  EXPECT_TRUE(report.InstallsCleanly());

  const RunResult run = RunProgram(NaltepBinary(), {"list", path}, drive_.Root());
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.err, HasSubstr("warning: 5 bytes after entry 17"));
}

// Step and entry agree up to 11. Joining the program takes step 12 without an entry of its own, so
// from there on the step is one ahead, as with message.1 at step 13 and entry 12.
TEST_F(ListTest, ListingShowsStepEntryNameSizeAndForPartsPayloadAndTrailingBytes) {
  // Entry 6 becomes 4 + 3 + 9 = 16 bytes. The nine trailing bytes do not count towards the
  // program, whose total stays 14.
  const std::string path = Write(With(5, Entry(PartData(Pattern(3, 1), Pattern(9, 2)))));
  const RunResult run = RunProgram(NaltepBinary(), {"list", path}, drive_.Root());
  ASSERT_EQ(run.status, 0) << run.err;

  EXPECT_THAT(ListingLine(run.out, "NALdemo.hlp"), ElementsAre("1", "1", "NALdemo.hlp", "0"));
  EXPECT_THAT(ListingLine(run.out, "dat2"), ElementsAre("6", "6", "dat2", "16", "3", "9"));
  EXPECT_THAT(ListingLine(run.out, "dat7"), ElementsAre("11", "11", "dat7", "6", "2", "0"));
  // Payloads 2+3+1+2+3+1+2.
  EXPECT_THAT(ListingLine(run.out, "NALTrain.exe"),
              ElementsAre("12", "-", "NALTrain.exe", "14", "joined", "from", "dat1", "to", "dat7"));
  EXPECT_THAT(ListingLine(run.out, "message.1"), ElementsAre("13", "12", "message.1", "9"));
  EXPECT_THAT(ListingLine(run.out, "station.2"), ElementsAre("18", "17", "station.2", "0"));
}

// A missing file and a directory both give kCannotRead, unlike an empty file, which can be read
// and is reported as missing entry 1.
TEST_F(ListTest, APackageThatCannotBeReadIsAnError) {
  for (const std::string& path : {drive_.Host("no-such-package"), drive_.Root()}) {
    SCOPED_TRACE(path);
    const naltep::PackageReport report = naltep::ReadPackage(path);
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].problem, Problem::kCannotRead);
    EXPECT_FALSE(report.InstallsCleanly());
    EXPECT_EQ(RunProgram(NaltepBinary(), {"list", path}, drive_.Root()).status, 1);
  }
}

}  // namespace
}  // namespace naltep_test
