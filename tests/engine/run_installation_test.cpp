// RunInstallation: the whole run, from the package on the medium to the
// files in the target directory, the gauge and the closing message.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "rtl/errors.h"
#include "support/scoped_tmpfs.h"
#include "vcl/gauge.h"
#include "win/win.h"

namespace enginetest {
namespace {

using testsupport::Concat;
using testsupport::Entry;
using testsupport::HostExists;
using testsupport::InstalledFileNames;
using testsupport::kEntryCount;
using testsupport::kEntryNames;
using testsupport::kFirstPartEntry;
using testsupport::kPartCount;
using testsupport::LengthField;
using testsupport::ListHostDir;
using testsupport::MakeHostDir;
using testsupport::MakePackage;
using testsupport::Messages;
using testsupport::Package;
using testsupport::PartFile;
using testsupport::RandomBytes;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

const std::string kReadPastEnd = "Lesen nach Dateiende (EOF)";

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The ten installed files that are entries of the package.
std::vector<std::string> EntryFileNames() {
  std::vector<std::string> names = InstalledFileNames();
  std::erase(names, testsupport::kProgramFileName);
  return names;
}

// The seven payloads joined, with `part` (1 to 7) replaced by `replacement`.
Bytes ProgramWithPart(const Package& package, int part, const Bytes& replacement) {
  Bytes program;
  for (int i = 1; i <= kPartCount; ++i) {
    const Bytes& payload =
        i == part ? replacement : package.payloads[static_cast<std::size_t>(i - 1)];
    program.insert(program.end(), payload.begin(), payload.end());
  }
  return program;
}

class RunInstallationTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Shown, so that the gauge's visibility is its own and not its window's.
    form_->Show();
    testsupport::AnswerMessagesAutomatically([this](const vcl::MessageRequest&) {
      gaugeVisibleAtMessage_ = form_->Gauge1->Showing();
      progressAtMessage_ = form_->Gauge1->Progress();
    });
  }

  void Run() { form_->RunInstallation(); }

  // Back to the state before a run, for tests that run more than once.
  void StartAfresh() {
    // Out of the target first: Windows removes no process's working folder.
    win::SetCurrentDirectory(drive_.Win());
    std::filesystem::remove_all(Target());
    testsupport::ClearMessages();
    form_->Gauge1->SetProgress(0);
    form_->Gauge1->SetVisible(false);
    gaugeVisibleAtMessage_ = false;
    progressAtMessage_ = -1;
  }

  void ExpectSuccessMessage() const {
    ASSERT_EQ(Messages().size(), 1u);
    const vcl::MessageRequest& message = Messages().front();
    EXPECT_EQ(message.kind, vcl::MessageKind::kMessageBox);
    EXPECT_EQ(message.caption, "...");
    EXPECT_EQ(message.text, "Die Installation wurde erfolgreich beendet!");
    EXPECT_EQ(message.icon, vcl::MessageIcon::kNone);
    EXPECT_FALSE(gaugeVisibleAtMessage_) << "the gauge is hidden before the message";
    EXPECT_EQ(progressAtMessage_, 100);
  }

  // The error dialog with "Folgender Fehler trat auf: " and `reason`; the
  // gauge stays visible at its last value.
  void ExpectErrorDialog(const std::string& reason) const {
    ASSERT_EQ(Messages().size(), 1u);
    const vcl::MessageRequest& message = Messages().front();
    EXPECT_EQ(message.kind, vcl::MessageKind::kMessageDialog);
    EXPECT_EQ(message.caption, "Fehler");
    EXPECT_EQ(message.icon, vcl::MessageIcon::kStop);
    EXPECT_EQ(message.text, "Folgender Fehler trat auf: " + reason);
    EXPECT_TRUE(gaugeVisibleAtMessage_);
    EXPECT_TRUE(form_->Gauge1->Showing());
    EXPECT_EQ(form_->Gauge1->Progress(), progressAtMessage_);
  }

  void ExpectInstalled(const Package& package, const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadHostFile(Target(name)), package.Expected(name));
    }
  }

  bool gaugeVisibleAtMessage_ = false;
  int progressAtMessage_ = -1;
};

TEST_F(RunInstallationTest, CompletePackageInstallsElevenFilesByteForByte) {
  const Package package = MakePackage(1);
  WritePackage(package.Encode());
  ASSERT_FALSE(HostExists(Target()));

  Run();

  ExpectSuccessMessage();
  EXPECT_EQ(ListHostDir(Target()), InstalledFileNames());
  ExpectInstalled(package, InstalledFileNames());
  EXPECT_EQ(ListHostDir(drive_.Root()), (std::vector<std::string>{"NAL_TEP", "medium"}));
  EXPECT_EQ(ReadHostFile(Medium("NALTEP")), package.Encode());
  EXPECT_FALSE(form_->PackageFile.IsOpen());
  EXPECT_EQ(rtl::InOutRes(), 0);
}

TEST_F(RunInstallationTest, BytesAfterTheLastEntryAreNeverRead) {
  const Package package = MakePackage(2);
  WritePackage(Concat({package.Encode(), RandomBytes(3, 20)}));

  Run();

  ExpectSuccessMessage();
  EXPECT_EQ(ListHostDir(Target()), InstalledFileNames());
  ExpectInstalled(package, InstalledFileNames());
}

// Each step of the gauge comes after the files that belong to it, and
// before the next ones.
TEST_F(RunInstallationTest, ProgressRisesInStepsOfTenAsTheFilesAreWritten) {
  WritePackage(MakePackage(3).Encode());
  struct Step {
    int percent;
    std::vector<std::string> files;
    bool gaugeVisible;
  };
  std::vector<Step> steps;
  form_->Gauge1->OnPercentChange = [&](int percent) {
    steps.push_back({percent, ListHostDir(Target()), form_->Gauge1->Showing()});
  };

  Run();

  ExpectSuccessMessage();
  std::vector<int> percents;
  for (const Step& step : steps) percents.push_back(step.percent);
  EXPECT_EQ(percents, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  ASSERT_EQ(steps.size(), 10u);

  std::vector<std::string> files = {"NALdemo.hlp"};
  EXPECT_EQ(steps[0].files, files);
  files.insert(files.end(), {"Nal.cfg", "bu_mess.1", "bu_mess.2"});
  for (int part = 1; part <= kPartCount; ++part) {
    files.push_back("dat" + std::to_string(part));
    EXPECT_EQ(steps[static_cast<std::size_t>(part)].files, Sorted(files))
        << "at " << part * 10 + 10;
  }
  files.resize(4);
  files.insert(files.end(), {"NALTrain.exe", "message.1"});
  EXPECT_EQ(steps[8].files, Sorted(files));
  EXPECT_EQ(steps[9].files, InstalledFileNames());
  for (const Step& step : steps) EXPECT_TRUE(step.gaugeVisible) << "at " << step.percent;
}

TEST_F(RunInstallationTest, ExistingTargetIsUsedAndItsFilesReplaced) {
  const Package package = MakePackage(4);
  WritePackage(package.Encode());
  MakeHostDir(Target());
  // Longer than what replaces them, so that appending would show.
  WriteHostFile(Target("Nal.cfg"), RandomBytes(package.Expected("Nal.cfg").size() + 500, 40));
  WriteHostFile(Target("bu_mess.2"), RandomBytes(10, 41));  // its entry is empty
  WriteHostFile(Target("NALTrain.exe"), RandomBytes(package.programFile.size() + 500, 42));
  WriteHostFile(Target("notes.txt"), std::string("not ours"));

  Run();

  ExpectSuccessMessage();
  std::vector<std::string> expected = InstalledFileNames();
  expected.push_back("notes.txt");
  EXPECT_EQ(ListHostDir(Target()), Sorted(expected));
  ExpectInstalled(package, InstalledFileNames());
  EXPECT_EQ(ReadHostFile(Target("notes.txt")), Bytes({'n', 'o', 't', ' ', 'o', 'u', 'r', 's'}));
}

TEST_F(RunInstallationTest, PackageWithoutItsLastEntryIsReportedAfterTheOtherEntries) {
  const Package package = MakePackage(5);
  WritePackage(package.Encode(kEntryCount - 1));

  Run();

  ExpectErrorDialog(kReadPastEnd);
  EXPECT_EQ(progressAtMessage_, 100);
  std::vector<std::string> written = InstalledFileNames();
  std::erase(written, "station.2");
  ExpectInstalled(package, written);
  // The missing entry leaves at most an empty file.
  if (HostExists(Target("station.2"))) {
    EXPECT_TRUE(ReadHostFile(Target("station.2")).empty());
  }
  for (const std::string& name : ListHostDir(Target())) EXPECT_FALSE(name.starts_with("dat"));
  EXPECT_FALSE(form_->PackageFile.IsOpen());
}

// Wherever a package ends early, the run goes through, reports a read past
// the end, and no installed file holds a byte it would not hold from the
// whole package.
TEST_F(RunInstallationTest, EveryTruncationOfThePackageIsAReadPastTheEnd) {
  const Package package = MakePackage(6, testsupport::SmallShape());
  const Bytes whole = package.Encode();
  const std::vector<std::string> installed = InstalledFileNames();
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE("package cut to " + std::to_string(length) + " of " +
                 std::to_string(whole.size()) + " bytes");
    StartAfresh();
    WritePackage(Slice(whole, 0, length));

    Run();

    ExpectErrorDialog(kReadPastEnd);
    EXPECT_FALSE(form_->PackageFile.IsOpen());
    for (const std::string& name : ListHostDir(Target())) {
      SCOPED_TRACE(name);
      ASSERT_NE(std::find(installed.begin(), installed.end(), name), installed.end());
      EXPECT_TRUE(IsPrefixOf(ReadHostFile(Target(name)), package.Expected(name)));
    }
    if (HasFailure()) break;  // one cut that goes wrong tells enough
  }
}

TEST_F(RunInstallationTest, MissingPackageIsReportedAtOnce) {
  struct Case {
    const char* what;
    std::string sourcePath;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no package on the medium", drive_.Win("medium") + "\\", "Datei nicht gefunden"},
      {"no such folder", drive_.Win("gone") + "\\", "Ungültiger Dateiname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    form_->SourcePath = c.sourcePath;

    Run();

    ExpectErrorDialog(c.reason);
    EXPECT_EQ(form_->Gauge1->Progress(), 0);
    ASSERT_TRUE(HostExists(Target()));
    EXPECT_TRUE(ListHostDir(Target()).empty());
    EXPECT_EQ(ListHostDir(drive_.Root()), (std::vector<std::string>{"NAL_TEP", "medium"}));
  }
}

// Every entry goes through and fails; the last failure is the close of an
// output file that never opened.
TEST_F(RunInstallationTest, TargetWhoseParentIsMissingReportsIOError103) {
  WritePackage(MakePackage(7).Encode());
  form_->TargetPath = drive_.Win("missing/NAL_TEP") + "\\";

  Run();

  ExpectErrorDialog("I/O-Fehler 103");
  EXPECT_EQ(progressAtMessage_, 100);
  EXPECT_EQ(ListHostDir(drive_.Root()), std::vector<std::string>{"medium"});
  EXPECT_EQ(ListHostDir(Medium()), std::vector<std::string>{"NALTEP"});
}

// A folder where an output file should go: that file fails, the entries
// after it are still written where they belong.
TEST_F(RunInstallationTest, OutputFileThatCannotBeCreatedDoesNotDisturbTheOthers) {
  const Package package = MakePackage(8);
  WritePackage(package.Encode());
  struct Case {
    std::string folder;
    Bytes program;  // what "NALTrain.exe" must hold, when it is a file
  };
  const std::vector<Case> cases = {
      {"Nal.cfg", package.programFile},          {"bu_mess.1", package.programFile},
      {"dat3", ProgramWithPart(package, 3, {})}, {"NALTrain.exe", {}},
      {"station.2", package.programFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("a folder named " + c.folder);
    StartAfresh();
    MakeHostDir(Target(c.folder));

    Run();

    ExpectErrorDialog("I/O-Fehler 103");
    EXPECT_TRUE(ListHostDir(Target(c.folder)).empty());
    std::vector<std::string> expected = InstalledFileNames();
    if (c.folder.starts_with("dat")) expected.push_back(c.folder);  // a folder is not deleted
    EXPECT_EQ(ListHostDir(Target()), Sorted(expected));
    std::vector<std::string> entries = EntryFileNames();
    std::erase(entries, c.folder);
    ExpectInstalled(package, entries);
    if (c.folder != "NALTrain.exe") {
      EXPECT_EQ(ReadHostFile(Target("NALTrain.exe")), c.program);
    }
  }
}

#ifndef _WIN32
// Links planted in the target under the names of the output files, each
// kind of output among them: a named file, a part file, the program file,
// a dangling link, a hard link, a link to a device. Each is replaced by the
// file it names; nothing outside the target is written, and the run ends
// as any other.
TEST_F(RunInstallationTest, LinksInTheTargetAreReplacedNotWrittenThrough) {
  namespace fs = std::filesystem;
  const Package package = MakePackage(9);
  WritePackage(package.Encode());
  const std::string outside = drive_.Host("outside");
  MakeHostDir(outside);
  MakeHostDir(Target());
  for (const char* name : {"victim", "program", "part", "linked"}) {
    WriteHostFile(outside + "/" + name, std::string("precious ") + name);
  }
  fs::create_symlink(outside + "/victim", Target("Nal.cfg"));
  fs::create_symlink(outside + "/program", Target("NALTrain.exe"));
  fs::create_symlink(outside + "/part", Target("dat3"));
  fs::create_symlink(outside + "/new", Target("station.2"));
  fs::create_hard_link(outside + "/linked", Target("phone.1"));
  if (HostExists("/dev/full")) fs::create_symlink("/dev/full", Target("NALdemo.hlp"));

  Run();

  ExpectSuccessMessage();
  EXPECT_EQ(ListHostDir(Target()), InstalledFileNames());
  ExpectInstalled(package, InstalledFileNames());
  for (const std::string& name : InstalledFileNames()) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Target(name)))) << name;
  }
  EXPECT_EQ(ListHostDir(outside),
            (std::vector<std::string>{"linked", "part", "program", "victim"}));
  for (const char* name : {"victim", "program", "part", "linked"}) {
    const std::string text = std::string("precious ") + name;
    EXPECT_EQ(ReadHostFile(outside + "/" + name), Bytes(text.begin(), text.end())) << name;
  }
}

// A package that is no regular file ends the run at once: a FIFO would keep
// the program waiting for a writer, a device would hand it endless bytes.
// Should the open wait all the same, a writer comes after two seconds, so
// that the test fails instead of hanging.
TEST_F(RunInstallationTest, PackageThatIsNoFileIsReportedAtOnce) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }},
      {"a folder", [](const std::string& at) { MakeHostDir(at); }},
      {"a link to a device", [](const std::string& at) { fs::create_symlink("/dev/zero", at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    fs::remove_all(Medium("NALTEP"));
    c.make(Medium("NALTEP"));
    std::atomic<bool> ran{false};
    std::thread writer([&] {
      for (int waited = 0; !ran && waited < 20; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      while (!ran) {
        const int fd = open(Medium("NALTEP").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          ADD_FAILURE() << "the run waited on the FIFO";
          close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });

    Run();
    ran = true;
    writer.join();

    ExpectErrorDialog("Dateizugriff verweigert");
    EXPECT_EQ(form_->Gauge1->Progress(), 0);
    EXPECT_TRUE(ListHostDir(Target()).empty());
  }
}
#endif

// A real small disk: the first entry fills it; it keeps what fitted.
TEST_F(RunInstallationTest, FullDiskIsReportedAndKeepsWhatWasWritten) {
  testsupport::ScopedTmpfs disk(Target(), 64);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  testsupport::PackageShape shape = testsupport::TypicalShape();
  shape.fileSizes[0] = 256 * 1024;
  const Package package = MakePackage(10, shape);
  WritePackage(package.Encode());

  Run();

  ExpectErrorDialog("I/O-Fehler 112");
  const Bytes kept = ReadHostFile(Target("NALdemo.hlp"));
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), package.Expected("NALdemo.hlp").size());
  EXPECT_TRUE(IsPrefixOf(kept, package.Expected("NALdemo.hlp")));
}

// The distribution medium is normally write-protected.
TEST_F(RunInstallationTest, PackageOnReadOnlyMediumInstalls) {
  testsupport::ScopedTmpfs medium(Medium(), 1024);
  if (!medium.mounted()) GTEST_SKIP() << medium.why();
  const Package package = MakePackage(11);
  WritePackage(package.Encode());
  if (!medium.RemountReadOnly()) GTEST_SKIP() << medium.why();

  Run();

  ExpectSuccessMessage();
  EXPECT_EQ(ListHostDir(Target()), InstalledFileNames());
  ExpectInstalled(package, InstalledFileNames());
}

// Two writes fail, the first and the second of the run; the later code is
// the one reported, whichever it is.
TEST_F(RunInstallationTest, MostRecentFailureIsTheOneReported) {
  const Package package = MakePackage(12);
  WritePackage(package.Encode());
  struct Case {
    win::DWORD first;
    win::DWORD second;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {win::kErrorAccessDenied, win::kErrorDiskFull, "I/O-Fehler 112"},
      {win::kErrorDiskFull, win::kErrorAccessDenied, "Dateizugriff verweigert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    StartAfresh();
    win::InjectFault(win::Call::kWriteFile, 1, c.first);
    win::InjectFault(win::Call::kWriteFile, 2, c.second);

    Run();

    ExpectErrorDialog(c.reason);
    EXPECT_TRUE(ReadHostFile(Target("NALdemo.hlp")).empty());
    EXPECT_TRUE(ReadHostFile(Target("Nal.cfg")).empty());
    std::vector<std::string> others = InstalledFileNames();
    std::erase(others, "NALdemo.hlp");
    std::erase(others, "Nal.cfg");
    ExpectInstalled(package, others);
  }
}

// Out of memory is no I/O error: it leaves the run at once, without the
// run's dialog, with the package still open and the gauge still showing.
TEST_F(RunInstallationTest, OutOfMemoryEscapesWithoutDialog) {
  const Package package = MakePackage(13);
  WritePackage(package.Encode());
  // One buffer for each entry and each payload that has bytes, in the
  // order of the run.
  auto buffersFor = [&](int entries, bool withPayloads) {
    int count = 0;
    for (int i = 0; i < entries; ++i)
      count += package.data[static_cast<std::size_t>(i)].empty() ? 0 : 1;
    if (withPayloads) {
      for (const Bytes& payload : package.payloads) count += payload.empty() ? 0 : 1;
    }
    return count;
  };
  ASSERT_FALSE(package.data[0].empty());
  ASSERT_FALSE(package.payloads[0].empty());
  ASSERT_FALSE(package.data[kEntryCount - 1].empty());
  struct Case {
    const char* what;
    int nth;
    int progress;
  };
  const std::vector<Case> cases = {
      {"first entry", 1, 0},
      {"assembly", buffersFor(kFirstPartEntry + kPartCount, false) + 1, 80},
      {"last entry", buffersFor(kEntryCount, true), 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    rtl::FailAllocation(c.nth);

    try {
      Run();
      ADD_FAILURE() << "no out-of-memory error";
    } catch (const rtl::EOutOfMemory& error) {
      EXPECT_STREQ(error.what(), "Speicher reicht nicht aus");
    }

    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(FrmSetup->PackageFile.IsOpen());
    EXPECT_TRUE(form_->Gauge1->Showing());
    EXPECT_EQ(form_->Gauge1->Progress(), c.progress);
    rtl::FailAllocation(0);
  }
}

// A file name that does not fit in 255 characters is never used cut short:
// the files whose names fit are installed, the others fail with 206.
TEST_F(RunInstallationTest, OverlongFileNamesFailWithoutTouchingOtherFiles) {
  const Package package = MakePackage(14);
  WritePackage(package.Encode());
  struct Case {
    std::size_t targetLength;
    std::vector<std::string> installed;
  };
  const std::vector<Case> cases = {
      // "Nal.cfg" and "phone.1" fill the 255 characters exactly; the part
      // files fit and go again; "bu_mess.1" and "NALTrain.exe" do not fit.
      {248, {"Nal.cfg", "phone.1", "phone.2"}},
      {252, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("target of " + std::to_string(c.targetLength) + " characters");
    StartAfresh();
    std::string root = drive_.Win();
    if (!root.ends_with('\\')) root += '\\';
    const std::string folder(c.targetLength - root.size() - 1, 'x');
    form_->TargetPath = root + folder + "\\";
    ASSERT_EQ(form_->TargetPath.Length(), c.targetLength);
    ASSERT_FALSE(form_->TargetPath.Truncated());

    Run();

    ExpectErrorDialog("I/O-Fehler 206");
    EXPECT_EQ(ListHostDir(drive_.Root()), (std::vector<std::string>{"medium", folder}));
    const std::string target = drive_.Host(folder);
    EXPECT_EQ(ListHostDir(target), c.installed);
    for (const std::string& name : c.installed) {
      EXPECT_EQ(ReadHostFile(target + "/" + name), package.Expected(name)) << name;
    }
    win::SetCurrentDirectory(drive_.Win());
    std::filesystem::remove_all(target);
  }
}

TEST_F(RunInstallationTest, LastEntryLongerThanThePackageWritesOnlyWhatIsThere) {
  const Package package = MakePackage(15);
  const Bytes& last = package.data[kEntryCount - 1];
  WritePackage(Concat({package.Encode(kEntryCount - 1),
                       LengthField(static_cast<std::int32_t>(last.size() + 100)), last}));

  Run();

  ExpectErrorDialog(kReadPastEnd);
  std::vector<std::string> others = InstalledFileNames();
  std::erase(others, "station.2");
  ExpectInstalled(package, others);
  EXPECT_TRUE(IsPrefixOf(ReadHostFile(Target("station.2")), last));
}

// A part file whose own length is corrupt: every entry is installed, and
// the program file holds the other payloads around at most the bytes that
// followed the corrupt length.
TEST_F(RunInstallationTest, PartWithCorruptLengthIsAReadPastTheEnd) {
  const Package valid = MakePackage(16);
  const Bytes& payload = valid.payloads[3];
  const Bytes trailing = RandomBytes(5, 160);
  for (const std::int32_t length : {static_cast<std::int32_t>(payload.size() + trailing.size() + 1),
                                    std::int32_t{-7}, std::int32_t{INT32_MAX}}) {
    SCOPED_TRACE("dat4 claims " + std::to_string(length) + " bytes");
    StartAfresh();
    Package package = valid;
    const std::size_t entry = kFirstPartEntry + 3;
    package.data[entry] = Concat({LengthField(length), payload, trailing});
    WritePackage(package.Encode());

    Run();

    ExpectErrorDialog(kReadPastEnd);
    EXPECT_EQ(ListHostDir(Target()), InstalledFileNames());
    ExpectInstalled(package, EntryFileNames());
    const Bytes program = ReadHostFile(Target("NALTrain.exe"));
    const Bytes& before = valid.programFile;
    std::size_t head = 0;
    for (int part = 0; part < 3; ++part)
      head += valid.payloads[static_cast<std::size_t>(part)].size();
    const std::size_t tail = before.size() - head - payload.size();
    ASSERT_GE(program.size(), head + tail);
    EXPECT_EQ(Slice(program, 0, head), Slice(before, 0, head));
    EXPECT_EQ(Slice(program, program.size() - tail), Slice(before, head + payload.size()));
    EXPECT_TRUE(IsPrefixOf(Slice(program, head, program.size() - head - tail),
                           Concat({payload, trailing})));
  }
}

// A negative first length throws every entry after it out of step; the
// run still ends in a read past the end, and every file it wrote holds a
// run of bytes taken from the package.
TEST_F(RunInstallationTest, NegativeFirstLengthWritesOnlyBytesOfThePackage) {
  const Package package = MakePackage(17);
  Bytes bytes = package.Encode();
  const Bytes negative = LengthField(-1);
  std::copy(negative.begin(), negative.end(), bytes.begin());
  WritePackage(bytes);

  {
    AddressSpaceLimit limit(kAllocationHeadroom);
    EXPECT_NO_THROW(Run());
  }

  ExpectErrorDialog(kReadPastEnd);
  const std::vector<std::string> installed = InstalledFileNames();
  for (const std::string& name : ListHostDir(Target())) {
    SCOPED_TRACE(name);
    ASSERT_NE(std::find(installed.begin(), installed.end(), name), installed.end());
    if (name != testsupport::kProgramFileName) {
      EXPECT_TRUE(OccursIn(ReadHostFile(Target(name)), bytes));
    }
  }
}

}  // namespace
}  // namespace enginetest
