// Fuzz target: arbitrary bytes as a package, read by the publisher's tool as
// the program runs it: `naltep list PACKAGE`, then `naltep verify PACKAGE
// TARGET` against an installation made from what the package holds, then
// once more after one damage to it that the input's last byte chooses. After
// every input it checks, against its own reading of the bytes,
//
//  - the exit status: 0 exactly when the package holds 17 complete entries
//    whose seven parts are well-formed and the installation matches it,
//    otherwise 1;
//  - list's rows: every entry that was read, with its true size, payload
//    and ignored bytes, and the joined program file after the seventh part;
//  - the messages: every damaged entry named in order, a closing sentence
//    for a bad package, the bytes after entry 17 only as a warning; verify
//    says what list says about the package, then exactly the damage done
//    to the installation;
//  - that the package is left unchanged.
//
// Crashes, reads out of bounds, undefined behaviour and leaks are found by
// the sanitizers that this target is built with.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/naltep_run.h"
#include "fuzz/package_bytes.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Bytes;
using fuzz::DataAt;
using fuzz::Expect;
using fuzz::Fail;
using fuzz::kEntryCount;
using fuzz::kEntryNames;
using fuzz::kProgramFileName;
using fuzz::LengthAt;
using fuzz::Naltep;
using fuzz::ReadHostFile;
using fuzz::Run;
using fuzz::WriteHostFile;

// naltep list numbers the entries from 1: "dat1" is entry 5, "dat7" entry 11.
using fuzz::kFirstPartNumber;
using fuzz::kLastPartNumber;

// The folder of this process's files: the package and the installation.
fs::path workDir;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string ByteCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// ---- What the package holds ------------------------------------------------

bool IsPart(int number) { return number >= kFirstPartNumber && number <= kLastPartNumber; }

// The package read from its start as the setup program reads it: reading
// stops at the first entry that is not complete.
struct Package {
  std::vector<Bytes> entries;  // the complete entries
  // A last entry that was read but is not complete: the bytes of its
  // length field and data that are there.
  std::optional<std::int32_t> brokenLength;
  std::size_t brokenPresent = 0;
  bool broken = false;
  // Entry numbers with an error, in the order they are named; an entry
  // that is missing with all after it counts as one.
  std::vector<int> damaged;
  std::size_t end = 0;  // where the last complete entry ends

  bool Clean() const { return damaged.empty(); }
};

Package ReadPackage(const Bytes& input) {
  Package package;
  std::size_t at = 0;
  for (int number = 1; number <= kEntryCount; ++number) {
    const std::size_t left = input.size() - at;
    if (left == 0) {
      package.damaged.push_back(number);
      break;
    }
    const std::optional<std::int32_t> length = LengthAt(input, at);
    if (!length || *length < 0 || static_cast<std::size_t>(*length) > left - 4) {
      package.broken = true;
      package.brokenLength = length;
      package.brokenPresent = length && *length >= 0 ? left - 4 : 0;
      package.damaged.push_back(number);
      // After a negative length the next entries cannot be found at all.
      if (number < kEntryCount && !(length && *length < 0)) package.damaged.push_back(number + 1);
      break;
    }
    const auto begin = input.begin() + static_cast<std::ptrdiff_t>(at + 4);
    Bytes data(begin, begin + *length);
    if (IsPart(number) && !DataAt(data, 0)) package.damaged.push_back(number);
    package.entries.push_back(std::move(data));
    at += 4 + static_cast<std::size_t>(*length);
  }
  package.end = at;
  return package;
}

bool AllPartsWellFormed(const Package& package) {
  if (package.entries.size() < kLastPartNumber) return false;
  for (int number = kFirstPartNumber; number <= kLastPartNumber; ++number) {
    if (!DataAt(package.entries[number - 1], 0)) return false;
  }
  return true;
}

Bytes ProgramFile(const Package& package) {
  Bytes program;
  for (int number = kFirstPartNumber; number <= kLastPartNumber; ++number) {
    const Bytes payload = *DataAt(package.entries[number - 1], 0);
    program.insert(program.end(), payload.begin(), payload.end());
  }
  return program;
}

// ---- naltep list ---------------------------------------------------------------

// The words of list's row for entry `number`.
std::vector<std::string> RowOf(const Package& package, int number) {
  // The program file is joined in step 12, after the seventh part.
  const std::string step = std::to_string(number <= kLastPartNumber ? number : number + 1);
  std::vector<std::string> row = {step, std::to_string(number), kEntryNames[number - 1]};
  if (static_cast<std::size_t>(number) > package.entries.size()) {
    if (!package.brokenLength) {
      row.insert(row.end(), {"?", "length", "field", "cut", "short"});
      return row;
    }
    row.push_back(std::to_string(*package.brokenLength));
    if (*package.brokenLength < 0) {
      row.push_back("negative");
    } else {
      row.insert(row.end(),
                 {"cut", "short:", std::to_string(package.brokenPresent), "bytes", "present"});
    }
    return row;
  }
  const Bytes& data = package.entries[number - 1];
  row.push_back(std::to_string(data.size()));
  if (!IsPart(number)) return row;
  if (const std::optional<Bytes> payload = DataAt(data, 0)) {
    row.push_back(std::to_string(payload->size()));
    row.push_back(std::to_string(data.size() - 4 - payload->size()));
  } else {
    const std::optional<std::int32_t> length = LengthAt(data, 0);
    row.push_back(length ? std::to_string(*length) : "?");
    row.push_back("?");
  }
  return row;
}

// What list and verify say about the package on standard error.
std::vector<std::string> PackageMessages(const Package& package, const Bytes& input,
                                         const std::string& path, const Run& run) {
  const std::vector<std::string> lines = Lines(run.err);
  std::vector<std::string> messages;
  for (const int number : package.damaged) {
    const std::string entry = std::to_string(number) + " (" + kEntryNames[number - 1] + ")";
    Expect(messages.size() < lines.size(), "entry " + std::to_string(number) + " is not named");
    const std::string& line = lines[messages.size()];
    Expect(line.starts_with("naltep: " + path + ": entry " + entry) ||
               line.starts_with("naltep: " + path + ": entries " + entry + " to 17 (station.2)"),
           "not the damaged entry " + entry + ": " + line);
    messages.push_back(line);
  }
  if (package.entries.size() == kEntryCount && package.end < input.size()) {
    messages.push_back("naltep: " + path + ": warning: " + ByteCount(input.size() - package.end) +
                       " after entry 17 (at byte " + std::to_string(package.end) +
                       "); the setup program never reads them");
  }
  if (!package.Clean()) {
    messages.push_back("naltep: " + path +
                       ": the setup program would not install this package cleanly");
  }
  return messages;
}

void CheckList(const Package& package, const Bytes& input, const std::string& path) {
  const Run run = Naltep({"list", path});
  const std::vector<std::string> messages = PackageMessages(package, input, path, run);
  Expect(Lines(run.err) == messages, "list's messages are not the package's:\n" + run.err);
  Expect(run.status == (package.Clean() ? 0 : 1),
         "list's exit status " + std::to_string(run.status));

  std::vector<std::vector<std::string>> rows;
  const int read = static_cast<int>(package.entries.size()) + (package.broken ? 1 : 0);
  if (read > 0) rows.push_back({"step", "entry", "file", "size", "payload", "trailing"});
  for (int number = 1; number <= read; ++number) {
    rows.push_back(RowOf(package, number));
    if (number == kLastPartNumber && static_cast<int>(package.entries.size()) >= kLastPartNumber) {
      const std::string size =
          AllPartsWellFormed(package) ? std::to_string(ProgramFile(package).size()) : "?";
      rows.push_back({"12", "-", kProgramFileName, size, "joined", "from", "dat1", "to", "dat7"});
    }
  }
  if (package.Clean()) {
    rows.push_back(Words(path + ": 17 entries, " + std::to_string(input.size()) +
                         " bytes; the setup program installs it cleanly"));
  }
  std::vector<std::vector<std::string>> printed;
  for (const std::string& line : Lines(run.out)) printed.push_back(Words(line));
  Expect(printed == rows, "list's rows are not the package's:\n" + run.out);
}

// ---- naltep verify -------------------------------------------------------------

// An installation of the package: its complete files, and the program file
// when all seven parts are well-formed. Returns the names written.
std::vector<std::string> Install(const Package& package, const fs::path& target) {
  fs::create_directory(target);
  std::vector<std::string> names;
  for (std::size_t index = 0; index < package.entries.size(); ++index) {
    if (IsPart(static_cast<int>(index) + 1)) continue;
    WriteHostFile(target / kEntryNames[index], package.entries[index]);
    names.push_back(kEntryNames[index]);
  }
  if (AllPartsWellFormed(package)) {
    WriteHostFile(target / kProgramFileName, ProgramFile(package));
    names.push_back(kProgramFileName);
  }
  return names;
}

// Damages the installation in one of five ways, as `choice` says; returns
// what verify must say about it, or nothing when the file chosen cannot be
// damaged that way.
std::optional<std::string> Damage(const fs::path& target, const std::vector<std::string>& names,
                                  std::uint8_t choice) {
  const int kind = choice % 5;
  if (kind == 0 || names.empty()) {
    const std::string part = "dat" + std::to_string(1 + choice % 7);
    WriteHostFile(target / part, {});
    return part + ": part file left behind";
  }
  const std::size_t pick = choice / 5u;
  const std::string& name = names[pick % names.size()];
  const fs::path file = target / name;
  Bytes content = ReadHostFile(file);
  const std::size_t size = content.size();
  const std::size_t at = content.empty() ? 0 : pick % size;
  switch (kind) {
    case 1:
      fs::remove(file);
      return name + ": missing";
    case 2:
      if (content.empty()) return std::nullopt;
      content[at] ^= 0x5a;
      WriteHostFile(file, content);
      return name + ": differs from the package at byte " + std::to_string(at);
    case 3:
      content.push_back(choice);
      WriteHostFile(file, content);
      return name + ": " + ByteCount(size + 1) + " where the package has " + std::to_string(size) +
             "; the first difference is at byte " + std::to_string(size);
    default:
      if (content.empty()) return std::nullopt;
      content.resize(at);
      WriteHostFile(file, content);
      return name + ": " + ByteCount(at) + " where the package has " + std::to_string(size) +
             "; the first difference is at byte " + std::to_string(at);
  }
}

// Runs verify on `target` and checks what it says: the package's messages,
// then `damage` when there is one.
void ExpectVerify(const Package& package, const Bytes& input, const std::string& path,
                  const fs::path& target, const std::optional<std::string>& damage) {
  const Run run = Naltep({"verify", path, target.string()});
  std::vector<std::string> messages = PackageMessages(package, input, path, run);
  if (damage) {
    messages.push_back("naltep: " + target.string() + ": " + *damage);
    messages.push_back("naltep: " + target.string() + ": 1 difference from " + path);
  }
  Expect(Lines(run.err) == messages,
         "verify's messages are not the package's and the damage's:\n" + run.err);
  const bool ok = package.Clean() && !damage;
  Expect(run.status == (ok ? 0 : 1), "verify's exit status " + std::to_string(run.status));
  Expect(run.out == (ok ? target.string() + ": holds exactly what " + path + " installs\n" : ""),
         "verify's output: " + run.out);
}

void CheckVerify(const Package& package, const Bytes& input, const std::string& path) {
  const fs::path target = workDir / "target";
  const std::vector<std::string> names = Install(package, target);
  ExpectVerify(package, input, path, target, std::nullopt);
  if (const auto damage = Damage(target, names, input.empty() ? 0 : input.back())) {
    ExpectVerify(package, input, path, target, damage);
  }
  fs::remove_all(target);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workDir = fuzz::MakeWorkFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, data + size);
  const fs::path path = workDir / "NALTEP";
  WriteHostFile(path, input);
  const Package package = ReadPackage(input);
  CheckList(package, input, path.string());
  CheckVerify(package, input, path.string());
  Expect(ReadHostFile(path) == input, "the package changed");
  return 0;
}
