// The fault sweep: a whole installation once for every file operation that a
// clean run makes, with that one operation failing, for each of the codes
// 2, 3, 5, 21 and 112. Each time the outcome is worked out beforehand from
// the order of the operations: the code reported (that of the most recent
// failure), and what the target directory holds, byte for byte.
//
// A failed read of the package moves nothing, so the run goes on out of
// step: after a failed length read every later entry is read one entry
// late; after a failed data read the next entry takes the failed entry's
// data for an entry. The package here is made so that the run still finds
// whole entries then: every entry's data is itself an entry whose data is
// again an entry ([n - 4][n - 8][n - 8 bytes] for data of n bytes). Read as
// a part file, such data is a well-formed part whose payload is an entry.

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "rtl/errors.h"
#include "win/win.h"

namespace faulttest {
namespace {

using enginetest::Slice;
using testsupport::Bytes;
using testsupport::Entry;
using testsupport::IsPartEntry;
using testsupport::kEntryCount;
using testsupport::kEntryNames;
using testsupport::kFirstPartEntry;
using testsupport::kPartCount;
using testsupport::kProgramFileName;
using testsupport::Messages;
using testsupport::Package;

constexpr int kLastPartEntry = kFirstPartEntry + kPartCount - 1;

// The payload of a well-formed part file: its length is not negative and
// the file holds that many bytes after it.
std::optional<Bytes> PayloadOf(const Bytes& partFile) {
  if (partFile.size() < 4) return std::nullopt;
  const std::int32_t length = testsupport::DecodeLength(partFile.data());
  if (length < 0 || static_cast<std::size_t>(length) > partFile.size() - 4) return std::nullopt;
  return Slice(partFile, 4, static_cast<std::size_t>(length));
}

Package NestedPackage() {
  constexpr std::array<std::size_t, kEntryCount> kInnerSizes = {300, 1, 0,  17, 40, 0, 5,  90, 2,
                                                                33,  7, 64, 1,  8,  0, 12, 3};
  Package package;
  for (int i = 0; i < kEntryCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const Bytes inner = Entry(testsupport::RandomBytes(kInnerSizes[index], 700 + index));
    package.data[index] = Entry(inner);
    if (IsPartEntry(i)) {
      package.payloads[index - kFirstPartEntry] = inner;
      package.programFile.insert(package.programFile.end(), inner.begin(), inner.end());
    }
  }
  return package;
}

// ---- The operations of a clean run -------------------------------------------

enum class Role {
  kChangeDirectory,  // to the target directory (its result is not looked at)
  kMakeDirectory,    // the target directory
  kOpenPackage,
  kReadLength,  // of entry `index`, from the package
  kReadData,    // of entry `index`, from the package
  kCreate,      // the output file of entry `index`
  kWrite,
  kClose,
  kCreateProgram,
  kOpenPart,  // the part file of part `index`, in the assembly
  kReadPartLength,
  kReadPayload,
  kClosePart,
  kDeletePart,  // a failure is not looked at
  kAppend,      // part `index`'s payload to the program file
  kCloseProgram,
  kClosePackage,
};

struct Operation {
  win::Call call;
  Role role;
  int index = 0;
};

// The operations of a run into a target directory that does not exist yet,
// in order. Every entry and every payload of the package has bytes, so each
// is read and written.
std::vector<Operation> CleanRun() {
  using win::Call;
  std::vector<Operation> run = {{Call::kSetCurrentDirectory, Role::kChangeDirectory},
                                {Call::kCreateDirectory, Role::kMakeDirectory},
                                {Call::kSetCurrentDirectory, Role::kChangeDirectory},
                                {Call::kCreateFile, Role::kOpenPackage}};
  for (int entry = 0; entry < kEntryCount; ++entry) {
    run.insert(run.end(), {{Call::kReadFile, Role::kReadLength, entry},
                           {Call::kReadFile, Role::kReadData, entry},
                           {Call::kCreateFile, Role::kCreate, entry},
                           {Call::kWriteFile, Role::kWrite, entry},
                           {Call::kCloseHandle, Role::kClose, entry}});
    if (entry != kLastPartEntry) continue;
    run.push_back({Call::kCreateFile, Role::kCreateProgram});
    for (int part = 0; part < kPartCount; ++part) {
      run.insert(run.end(), {{Call::kCreateFile, Role::kOpenPart, part},
                             {Call::kReadFile, Role::kReadPartLength, part},
                             {Call::kReadFile, Role::kReadPayload, part},
                             {Call::kCloseHandle, Role::kClosePart, part},
                             {Call::kDeleteFile, Role::kDeletePart, part},
                             {Call::kWriteFile, Role::kAppend, part}});
    }
    run.push_back({Call::kCloseHandle, Role::kCloseProgram});
  }
  run.push_back({Call::kCloseHandle, Role::kClosePackage});
  return run;
}

std::vector<Operation> OperationsOf(win::Call call) {
  std::vector<Operation> operations;
  for (const Operation& operation : CleanRun()) {
    if (operation.call == call) operations.push_back(operation);
  }
  return operations;
}

// ---- What a run with one failed operation leaves --------------------------------

struct Outcome {
  std::optional<int> code;  // the I/O error reported; none for success
  bool targetMade = true;
  std::map<std::string, Bytes> files;  // the target directory's content
};

// What each output file of the 17 entries receives from the package when
// `failed` fails: the entries in order, or out of step after a failed read.
std::vector<Bytes> EntriesAsRead(const Package& package, const Operation& failed) {
  std::vector<Bytes> read(package.data.begin(), package.data.end());
  const bool lengthFailed = failed.role == Role::kReadLength;
  const bool dataFailed = failed.role == Role::kReadData;
  if (!lengthFailed && !dataFailed) return read;
  const int at = failed.index;
  read[static_cast<std::size_t>(at)].clear();
  for (int later = at + 1; later < kEntryCount; ++later) {
    const Bytes& previous = package.data[static_cast<std::size_t>(later - 1)];
    // After a failed data read, the next entry is the failed entry's data.
    read[static_cast<std::size_t>(later)] =
        dataFailed && later == at + 1 ? Slice(previous, 4) : previous;
  }
  return read;
}

Outcome Predict(const Package& package, const Operation& failed, int code) {
  const Role role = failed.role;
  auto failedHere = [&](Role r, int index) { return role == r && failed.index == index; };
  Outcome outcome;
  if (role == Role::kMakeDirectory) {
    // Every file is then created in a folder that is missing.
    outcome.targetMade = false;
    outcome.code = rtl::kFileNotOpen;
    return outcome;
  }
  if (role == Role::kOpenPackage) {
    outcome.code = code;
    return outcome;
  }

  const std::vector<Bytes> read = EntriesAsRead(package, failed);
  bool partFileDamaged = false;
  std::vector<std::optional<Bytes>> partFiles;
  for (int entry = 0; entry < kEntryCount; ++entry) {
    std::optional<Bytes> content = read[static_cast<std::size_t>(entry)];
    if (failedHere(Role::kCreate, entry)) content.reset();
    if (failedHere(Role::kWrite, entry)) content->clear();
    if (IsPartEntry(entry)) {
      if (content && !PayloadOf(*content)) partFileDamaged = true;
      partFiles.push_back(content);
    } else if (content) {
      outcome.files[kEntryNames[static_cast<std::size_t>(entry)]] = *content;
    }
  }

  Bytes program;
  for (int part = 0; part < kPartCount; ++part) {
    const std::optional<Bytes>& partFile = partFiles[static_cast<std::size_t>(part)];
    if (!partFile) continue;  // never created: its opening fails
    // Deleted whether or not it could be read.
    if (failedHere(Role::kDeletePart, part)) {
      outcome.files["dat" + std::to_string(part + 1)] = *partFile;
    }
    const std::optional<Bytes> payload = PayloadOf(*partFile);
    const bool lost = failedHere(Role::kOpenPart, part) ||
                      failedHere(Role::kReadPartLength, part) ||
                      failedHere(Role::kReadPayload, part) || failedHere(Role::kAppend, part);
    if (payload && !lost) program.insert(program.end(), payload->begin(), payload->end());
  }
  if (role != Role::kCreateProgram) outcome.files[kProgramFileName] = program;

  // A part file that the failure left damaged is read past its end in the
  // assembly, after the failure itself.
  const bool beforeAssembly = (role == Role::kReadLength || role == Role::kReadData ||
                               role == Role::kWrite || role == Role::kClose) &&
                              failed.index <= kLastPartEntry;
  switch (role) {
    case Role::kChangeDirectory:
    case Role::kDeletePart:
      break;  // the run does not look at these results
    case Role::kCreate:
    case Role::kCreateProgram:
    case Role::kOpenPart:
      // The write and the close of the file that did not open come later.
      outcome.code = rtl::kFileNotOpen;
      break;
    default:
      outcome.code = beforeAssembly && partFileDamaged ? rtl::kReadPastEnd : code;
  }
  return outcome;
}

std::string ErrorText(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Ungültiger Dateiname";
    case 5:
      return "Dateizugriff verweigert";
    case rtl::kReadPastEnd:
      return "Lesen nach Dateiende (EOF)";
    default:
      return "I/O-Fehler " + std::to_string(code);
  }
}

std::string Describe(const Operation& operation) {
  static const std::map<Role, std::string> names = {
      {Role::kChangeDirectory, "change to the target"},
      {Role::kMakeDirectory, "make the target"},
      {Role::kOpenPackage, "open the package"},
      {Role::kReadLength, "read the length of entry"},
      {Role::kReadData, "read the data of entry"},
      {Role::kCreate, "create the file of entry"},
      {Role::kWrite, "write the file of entry"},
      {Role::kClose, "close the file of entry"},
      {Role::kCreateProgram, "create the program file"},
      {Role::kOpenPart, "open part"},
      {Role::kReadPartLength, "read the length of part"},
      {Role::kReadPayload, "read the payload of part"},
      {Role::kClosePart, "close part"},
      {Role::kDeletePart, "delete part"},
      {Role::kAppend, "append part"},
      {Role::kCloseProgram, "close the program file"},
      {Role::kClosePackage, "close the package"},
  };
  std::string text = names.at(operation.role);
  switch (operation.role) {
    case Role::kReadLength:
    case Role::kReadData:
    case Role::kCreate:
    case Role::kWrite:
    case Role::kClose:
      return text + " " + std::to_string(operation.index + 1) + " (" +
             kEntryNames[static_cast<std::size_t>(operation.index)] + ")";
    case Role::kOpenPart:
    case Role::kReadPartLength:
    case Role::kReadPayload:
    case Role::kClosePart:
    case Role::kDeletePart:
    case Role::kAppend:
      return text + " " + std::to_string(operation.index + 1);
    default:
      return text;
  }
}

// ---- The sweep ---------------------------------------------------------------

struct Kind {
  win::Call call;
  const char* name;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class FaultSweepTest : public enginetest::EngineTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    WritePackage(package_.Encode());
  }

  // Back to a drive with the package only, no fault armed and no count.
  void StartAfresh() {
    win::SetCurrentDirectory(drive_.Win());
    std::filesystem::remove_all(Target());
    win::ClearFaults();
    testsupport::ClearMessages();
  }

  void Run() { form_->RunInstallation(); }

  void ExpectOutcome(const Outcome& expected) {
    ASSERT_EQ(Messages().size(), 1u);
    const vcl::MessageRequest& message = Messages().front();
    if (expected.code) {
      EXPECT_EQ(message.kind, vcl::MessageKind::kMessageDialog);
      EXPECT_EQ(message.text, "Folgender Fehler trat auf: " + ErrorText(*expected.code));
    } else {
      EXPECT_EQ(message.kind, vcl::MessageKind::kMessageBox);
      EXPECT_EQ(message.text, "Die Installation wurde erfolgreich beendet!");
    }
    EXPECT_EQ(testsupport::ReadHostFile(Medium("NALTEP")), package_.Encode())
        << "the package changed";
    EXPECT_FALSE(form_->PackageFile.IsOpen());
    EXPECT_EQ(rtl::InOutRes(), 0);

    ASSERT_EQ(testsupport::HostExists(Target()), expected.targetMade);
    if (!expected.targetMade) return;
    std::vector<std::string> names;
    for (const auto& [name, content] : expected.files) names.push_back(name);
    EXPECT_EQ(testsupport::ListHostDir(Target()), names);
    // Every file whole: only a file whose own creation or writing failed
    // is missing or empty, since a failed call does nothing at all.
    for (const auto& [name, content] : expected.files) {
      EXPECT_EQ(testsupport::ReadHostFile(Target(name)), content) << name;
    }
  }

  const Package package_ = NestedPackage();
};

TEST_P(FaultSweepTest, EachOperationFailingAloneIsReportedAndLeavesOnlyWholeFiles) {
  const win::Call call = GetParam().call;
#ifdef _WIN32
  // An injected close failure does nothing, so the file stays open; Windows
  // then keeps it from being removed before the next run.
  if (call == win::Call::kCloseHandle) GTEST_SKIP() << "files left open cannot be removed here";
#endif

  // The clean run makes exactly the operations worked out above.
  StartAfresh();
  Run();
  ExpectOutcome({.code = std::nullopt,
                 .files = {{"NALdemo.hlp", package_.data[0]},
                           {"Nal.cfg", package_.data[1]},
                           {"bu_mess.1", package_.data[2]},
                           {"bu_mess.2", package_.data[3]},
                           {"NALTrain.exe", package_.programFile},
                           {"message.1", package_.data[11]},
                           {"message.2", package_.data[12]},
                           {"phone.1", package_.data[13]},
                           {"phone.2", package_.data[14]},
                           {"station.1", package_.data[15]},
                           {"station.2", package_.data[16]}}});
  const std::vector<Operation> operations = OperationsOf(call);
  ASSERT_EQ(win::CallCount(call), static_cast<int>(operations.size()));
  ASSERT_FALSE(HasFailure());

  for (std::size_t n = 0; n < operations.size(); ++n) {
    for (const win::DWORD code : {2u, 3u, 5u, 21u, 112u}) {
      SCOPED_TRACE("call " + std::to_string(n + 1) + " of its kind, " + Describe(operations[n]) +
                   ", fails with " + std::to_string(code));
      StartAfresh();
      win::InjectFault(call, static_cast<int>(n + 1), code);

      Run();

      ExpectOutcome(Predict(package_, operations[n], static_cast<int>(code)));
      if (HasFailure()) return;  // one wrong outcome tells enough
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFileOperation, FaultSweepTest,
                         ::testing::Values(Kind{win::Call::kSetCurrentDirectory, "ChangeDirectory"},
                                           Kind{win::Call::kCreateDirectory, "MakeDirectory"},
                                           Kind{win::Call::kCreateFile, "CreateFile"},
                                           Kind{win::Call::kReadFile, "ReadFile"},
                                           Kind{win::Call::kWriteFile, "WriteFile"},
                                           Kind{win::Call::kCloseHandle, "CloseHandle"},
                                           Kind{win::Call::kDeleteFile, "DeleteFile"}),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace faulttest
