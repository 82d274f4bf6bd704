// Fuzz target: arbitrary bytes as the package "NALTEP" of a medium, installed
// by the real engine into a temporary drive. After every input it checks
//
//  - that the run reports success exactly when the package held 17 complete
//    entries whose seven parts are well-formed, and a read past the end of
//    a file otherwise;
//  - that no installed byte was invented: a file whose entry was complete
//    holds exactly that entry, any other file holds one run of bytes of the
//    input, and "NALTrain.exe" is the seven parts' payloads joined, where a
//    part that is not known from the package may be any run of input bytes;
//  - that the package is unchanged and no part file stays behind.
//
// Crashes, memory errors, undefined behaviour and leaks are found by the
// sanitizers that this target is built with.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/package_bytes.h"
#include "rtl/inout.h"
#include "src/install/install.h"
#include "vcl/application.h"
#include "vcl/gauge.h"
#include "win/drives.h"
#include "win/posix/stand_in.h"
#include "win/win.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Bytes;
using fuzz::DataAt;
using fuzz::Expect;
using fuzz::Fail;
using fuzz::kEntryCount;
using fuzz::kEntryNames;
using fuzz::kProgramFileName;
using fuzz::ReadHostFile;
using fuzz::WriteHostFile;

using fuzz::kFirstPartIndex;
using fuzz::kPartCount;

const std::string kSuccessText = "Die Installation wurde erfolgreich beendet!";
const std::string kReadPastEndText = "Folgender Fehler trat auf: Lesen nach Dateiende (EOF)";

// Host folder of drive C:, made once; the medium is C:\medium, the target
// C:\NAL_TEP.
std::string driveRoot;
// The run changes the working directory; libFuzzer's paths may be relative.
std::string startDirectory;
std::vector<vcl::MessageRequest> messages;
// One setup window for all inputs, as the program has one: making a new one
// for each input would halve the inputs run in a given time.
TFrmSetup* form = nullptr;

// ---- What the package holds ------------------------------------------------

// The complete entries from the start of the package, at most 17; reading
// stops at the first entry that is not complete.
std::vector<Bytes> CompleteEntries(const Bytes& package) {
  std::vector<Bytes> entries;
  std::size_t at = 0;
  while (entries.size() < kEntryCount) {
    std::optional<Bytes> data = DataAt(package, at);
    if (!data) break;
    at += 4 + data->size();
    entries.push_back(std::move(*data));
  }
  return entries;
}

// ---- Byte runs ---------------------------------------------------------------

// Whether the bytes [begin, end) occur as one run in `whole` (no bytes do).
bool OccursIn(const Bytes& whole, Bytes::const_iterator begin, Bytes::const_iterator end) {
  return begin == end || std::search(whole.begin(), whole.end(), begin, end) != whole.end();
}

// Length of the longest run of bytes at `at` in `output` that occurs in
// `input`. A run that occurs has every shorter run from the same start occur
// too, so the longest one is found by halving.
std::size_t LongestRunAt(const Bytes& output, std::size_t at, const Bytes& input) {
  std::size_t found = 0;
  std::size_t tooLong = std::min(output.size() - at, input.size()) + 1;
  while (tooLong - found > 1) {
    const std::size_t middle = found + (tooLong - found) / 2;
    const auto begin = output.begin() + static_cast<std::ptrdiff_t>(at);
    if (OccursIn(input, begin, begin + static_cast<std::ptrdiff_t>(middle))) {
      found = middle;
    } else {
      tooLong = middle;
    }
  }
  return found;
}

// Whether output[from, end) is made of at most `pieces` runs of input
// bytes. Taking the longest run each time needs the fewest pieces: the end
// of the k-th greedy run is never before the end of the k-th run of any
// other split, as every part of a run of input bytes is one too.
bool IsJoinOfRuns(const Bytes& output, std::size_t from, const Bytes& input, int pieces) {
  for (int piece = 0; piece < pieces && from < output.size(); ++piece) {
    const std::size_t run = LongestRunAt(output, from, input);
    if (run == 0) return false;
    from += run;
  }
  return from == output.size();
}

// ---- The program file ---------------------------------------------------------

// What one part adds to the program file, as far as the package tells.
struct PartContribution {
  enum Kind {
    kExactly,   // a well-formed part: exactly its payload
    kPrefixOf,  // a complete entry that is not a well-formed part: at most the
                // bytes after its length field, from the start
    kAnyRun,    // an entry that was not complete: any run of input bytes
  } kind;
  Bytes bytes;
};

PartContribution ContributionOf(const std::vector<Bytes>& entries, int part) {
  const std::size_t index = kFirstPartIndex + static_cast<std::size_t>(part);
  if (index >= entries.size()) return {PartContribution::kAnyRun, {}};
  const Bytes& data = entries[index];
  if (std::optional<Bytes> payload = DataAt(data, 0)) {
    return {PartContribution::kExactly, std::move(*payload)};
  }
  const auto afterLength =
      data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(4, data.size()));
  return {PartContribution::kPrefixOf, Bytes(afterLength, data.end())};
}

bool AllPartsWellFormed(const std::vector<Bytes>& entries) {
  for (int part = 0; part < kPartCount; ++part) {
    if (ContributionOf(entries, part).kind != PartContribution::kExactly) return false;
  }
  return true;
}

// Whether `program` is the seven contributions joined. The parts known from
// the package come first (the entries are complete up to some point): they
// leave a set of possible positions; from the furthest of them, the rest
// must be made of as many runs of input bytes as there are parts left. (If
// the rest from one position is made of k runs, so is the rest from any
// later position.)
bool IsJoinOfContributions(const Bytes& program, const std::vector<Bytes>& entries,
                           const Bytes& input) {
  std::vector<bool> reachable(program.size() + 1, false);
  reachable[0] = true;
  int part = 0;
  for (; part < kPartCount; ++part) {
    const PartContribution contribution = ContributionOf(entries, part);
    if (contribution.kind == PartContribution::kAnyRun) break;
    std::vector<bool> next(program.size() + 1, false);
    for (std::size_t at = 0; at <= program.size(); ++at) {
      if (!reachable[at]) continue;
      const Bytes& bytes = contribution.bytes;
      std::size_t same = 0;
      while (same < bytes.size() && at + same < program.size() &&
             program[at + same] == bytes[same]) {
        ++same;
      }
      if (contribution.kind == PartContribution::kExactly) {
        if (same == bytes.size()) next[at + same] = true;
      } else {
        for (std::size_t taken = 0; taken <= same; ++taken) next[at + taken] = true;
      }
    }
    reachable = std::move(next);
  }
  const auto furthest = std::find(reachable.rbegin(), reachable.rend(), true);
  if (furthest == reachable.rend()) return false;
  const auto from = static_cast<std::size_t>(reachable.rend() - furthest - 1);
  return IsJoinOfRuns(program, from, input, kPartCount - part);
}

// ---- One run ------------------------------------------------------------------

void Install(const Bytes& input) {
  fs::create_directories(fs::path(driveRoot) / "medium");
  WriteHostFile(fs::path(driveRoot) / "medium" / "NALTEP", input);
  messages.clear();

  form->Gauge1->SetProgress(0);
  form->Gauge1->SetVisible(false);
  form->SourcePath = "C:\\medium\\";
  form->TargetPath = "C:\\NAL_TEP\\";
  form->RunInstallation();

  Expect(!form->PackageFile.IsOpen(), "the package is still open");
  Expect(rtl::InOutRes() == 0, "an I/O result is still pending");
}

void CheckOutcome(const Bytes& input) {
  const std::vector<Bytes> entries = CompleteEntries(input);
  const bool wellFormed = entries.size() == kEntryCount && AllPartsWellFormed(entries);

  Expect(messages.size() == 1, "not exactly one message window");
  const vcl::MessageRequest& message = messages.front();
  if (wellFormed) {
    Expect(message.kind == vcl::MessageKind::kMessageBox && message.text == kSuccessText,
           "a well-formed package is not reported installed: " + message.text);
  } else {
    Expect(message.kind == vcl::MessageKind::kMessageDialog && message.text == kReadPastEndText,
           "a damaged package is not reported as a read past the end: " + message.text);
  }

  const fs::path medium = fs::path(driveRoot) / "medium";
  Expect(ReadHostFile(medium / "NALTEP") == input, "the package changed");

  const fs::path target = fs::path(driveRoot) / "NAL_TEP";
  std::size_t files = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(target)) {
    const std::string name = file.path().filename();
    const Bytes content = ReadHostFile(file.path());
    ++files;
    if (name == kProgramFileName) {
      Expect(IsJoinOfContributions(content, entries, input),
             "NALTrain.exe is not the parts' payloads joined");
      continue;
    }
    const auto slot = std::find(std::begin(kEntryNames), std::end(kEntryNames), name);
    Expect(slot != std::end(kEntryNames), "unexpected file " + name);
    const auto index = static_cast<std::size_t>(slot - std::begin(kEntryNames));
    Expect(index < kFirstPartIndex || index >= kFirstPartIndex + kPartCount,
           "part file left: " + name);
    if (index < entries.size()) {
      Expect(content == entries[index], name + " is not its entry");
    } else {
      Expect(OccursIn(input, content.begin(), content.end()), name + " holds invented bytes");
    }
  }
  if (wellFormed) Expect(files == 11, "a successful run did not install all eleven files");
}

// An empty drive and the first working directory for the next input.
void CleanUp() {
  win::SetCurrentDirectory("C:\\");
  fs::current_path(startDirectory);
  std::error_code ignored;
  fs::remove_all(fs::path(driveRoot) / "medium", ignored);
  fs::remove_all(fs::path(driveRoot) / "NAL_TEP", ignored);
}

// Leaves the drive's folder before it goes.
void ReturnToStartDirectory() {
  std::error_code ignored;
  fs::current_path(startDirectory, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // libFuzzer's options are not the application's.
  static int argc = 1;
  static char name[] = "install_fuzzer";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // the Qt widget set, without a display
  // Lives as long as the process.
  static vcl::TApplication* application = new vcl::TApplication(argc, argv);
  application->SetMessageHandler(
      [](const vcl::MessageRequest& request) { messages.push_back(request); });
  form = new TFrmSetup;
  FrmSetup = form;

  driveRoot = fuzz::MakeWorkFolder().string();
  startDirectory = fs::current_path().string();
  std::atexit(ReturnToStartDirectory);  // runs before the folder is removed
  win::SetDriveTable({{'C', driveRoot}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, data + size);
  Install(input);
  CheckOutcome(input);
  CleanUp();
  return 0;
}
