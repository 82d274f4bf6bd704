// ExtractEntry: the next entry of the open package becomes the whole
// content of one file.
#include <climits>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "rtl/errors.h"
#include "win/win.h"

namespace enginetest {
namespace {

using testsupport::Concat;
using testsupport::Entry;
using testsupport::HostExists;
using testsupport::LengthField;
using testsupport::ListHostDir;
using testsupport::MakeHostDir;
using testsupport::RandomBytes;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

class ExtractEntryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeHostDir(Target());
  }

  // Writes the package and opens it the way the installation run does.
  void OpenPackage(const Bytes& bytes) {
    WritePackage(bytes);
    form_->PackageFile.Assign(drive_.Win("medium/NALTEP"));
    form_->PackageFile.Reset(1, rtl::FileMode::kReadOnly);
    ASSERT_EQ(rtl::InOutRes(), 0);
  }

  void Extract(const std::string& name) { form_->ExtractEntry(drive_.Win("NAL_TEP/" + name)); }
};

TEST_F(ExtractEntryTest, EntriesInSequenceKeepTheirBytesApart) {
  const Bytes big = RandomBytes(4000, 1);
  const Bytes one = RandomBytes(1, 2);
  const Bytes none;
  const Bytes after = RandomBytes(300, 3);
  OpenPackage(Concat({Entry(big), Entry(one), Entry(none), Entry(after)}));

  Extract("big");
  Extract("one");
  Extract("none");
  Extract("after");

  EXPECT_EQ(rtl::InOutRes(), 0);
  EXPECT_EQ(ReadHostFile(Target("big")), big);
  EXPECT_EQ(ReadHostFile(Target("one")), one);
  ASSERT_TRUE(HostExists(Target("none")));
  EXPECT_TRUE(ReadHostFile(Target("none")).empty());
  EXPECT_EQ(ReadHostFile(Target("after")), after);
  EXPECT_EQ(form_->PackageFile.BytesLeft(), 0);
}

TEST_F(ExtractEntryTest, ReplacesAnExistingFileInsteadOfAppending) {
  WriteHostFile(Target("one"), RandomBytes(50, 4));
  WriteHostFile(Target("none"), RandomBytes(50, 5));
  const Bytes one = RandomBytes(1, 6);
  OpenPackage(Concat({Entry(one), Entry({})}));

  Extract("one");
  Extract("none");

  EXPECT_EQ(rtl::InOutRes(), 0);
  EXPECT_EQ(ReadHostFile(Target("one")), one);
  EXPECT_TRUE(ReadHostFile(Target("none")).empty());
}

// However the output file fails, the entry's data is consumed and the next
// entry lands whole in its own file. The failure stays pending across the
// successful entry.
TEST_F(ExtractEntryTest, OutputThatCannotBeCreatedLeavesThePackageAtTheNextEntry) {
  struct Case {
    const char* what;
    std::string name;        // below C:\NAL_TEP
    const char* makeFolder;  // a folder to make below the target first, or null
    int pending;
  };
  const std::vector<Case> cases = {
      {"a folder of that name", "busy", "busy", rtl::kFileNotOpen},
      {"its folder is missing", "missing\\out", nullptr, rtl::kFileNotOpen},
      {"the name does not fit", std::string(250, 'n'), nullptr, 206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Target());
    MakeHostDir(Target());
    if (c.makeFolder != nullptr) MakeHostDir(Target(c.makeFolder));
    const Bytes lost = RandomBytes(100, 7);
    const Bytes next = RandomBytes(60, 8);
    OpenPackage(Concat({Entry(lost), Entry(next)}));

    Extract(c.name);
    EXPECT_EQ(rtl::InOutRes(), c.pending);
    Extract("next");

    EXPECT_EQ(rtl::IOResult(), c.pending);
    EXPECT_EQ(ReadHostFile(Target("next")), next);
    std::vector<std::string> expected = {"next"};
    if (c.makeFolder != nullptr) expected.insert(expected.begin(), c.makeFolder);
    EXPECT_EQ(ListHostDir(Target()), expected);
    if (c.makeFolder != nullptr) {
      EXPECT_TRUE(ListHostDir(Target(c.makeFolder)).empty());
    }
  }
}

// The medium goes away while an entry's data is read: the output gets none
// of the bytes that never arrived.
TEST_F(ExtractEntryTest, FailedReadWritesNothingThatWasNotRead) {
  OpenPackage(Entry(RandomBytes(500, 10)));
  win::InjectFault(win::Call::kReadFile, 2, win::kErrorNotReady);  // the data, after the length

  Extract("out");

  EXPECT_EQ(rtl::IOResult(), static_cast<int>(win::kErrorNotReady));
  EXPECT_TRUE(ReadHostFile(Target("out")).empty());
}

// A length that the package cannot hold is a read past the end. The output
// holds nothing but bytes that followed the length field in the package.
TEST_F(ExtractEntryTest, CorruptLengthReadsPastTheEndAndWritesOnlyPackageBytes) {
  const Bytes data = RandomBytes(20, 9);
  struct Case {
    const char* what;
    Bytes package;
  };
  const std::vector<Case> cases = {
      {"negative", Concat({LengthField(-1), data})},
      {"most negative", Concat({LengthField(INT32_MIN), data})},
      {"one beyond the end", Concat({LengthField(21), data})},
      {"far beyond the end", Concat({LengthField(INT32_MAX), data})},
      {"length field cut short", {0x05, 0x00}},
      {"empty package", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Target("out"));
    OpenPackage(c.package);
    {
      // A buffer of the claimed length would not fit.
      AddressSpaceLimit limit(kAllocationHeadroom);
      EXPECT_NO_THROW(Extract("out"));
    }
    EXPECT_EQ(rtl::IOResult(), rtl::kReadPastEnd);
    if (HostExists(Target("out"))) {
      EXPECT_TRUE(IsPrefixOf(ReadHostFile(Target("out")), Slice(c.package, 4)));
    }
  }
}

}  // namespace
}  // namespace enginetest
