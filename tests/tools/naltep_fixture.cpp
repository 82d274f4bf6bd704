/*
 * Prepares the inputs of the naltep tests and checks results without the tool's own package code.
 * Pattern supplies repeatable contents, which MakeApplication and WriteApplication turn into a
 * source folder, while Entry and PartData build a package piece by piece. DecodePackage and
 * Payload take one apart again, and InstallByHand uses both to put the files in place. RunProgram
 * starts a binary through the platform's Run and collects its status and output. A broken package
 * is recorded as a test failure, but the calling test goes on.
 */
#include "naltep_fixture.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include "win/windows/api.h"
#else
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/package.h"
#include "support/tempdrive.h"
#include "tools/platform.h"

namespace fs = std::filesystem;

namespace naltep_test {

namespace {

// The ten named files in package order, with the sizes a test medium gets.
const std::vector<std::pair<std::string, std::size_t>> kNamedFiles = {
    {"NALdemo.hlp", 700}, {"Nal.cfg", 37}, {"bu_mess.1", 1}, {"bu_mess.2", 0},  {"message.1", 129},
    {"message.2", 64},    {"phone.1", 3},  {"phone.2", 250}, {"station.1", 18}, {"station.2", 91}};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32

// One argument of a command line as programs' start-up code splits it:
// in quotes, a quote and the backslashes before it escaped.
std::wstring CommandLineArgument(const std::string& text) {
  const std::wstring wide = testsupport::Utf8Path(text).wstring();
  std::wstring quoted = L"\"";
  // Backslashes are held back until the character after them is known, since they need doubling
  // only before a quote.
  std::size_t backslashes = 0;
  for (wchar_t c : wide) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // With one backslash held, a quote gets 2 * 1 + 1 = 3 before it: two stand for the backslash,
    // the third escapes the quote. Before another character the one stays single.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// A file the child inherits as its standard input or output.
HANDLE Inheritable(const std::wstring& path, bool write) {
  // TRUE makes the handle inheritable; without it the child could not use it, although
  // CreateProcessW is told to pass handles on.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the program with its output in the two files; its exit status, or -1.
int Run(const std::string& binary, const std::vector<std::string>& args, const std::string& outPath,
        const std::string& errPath) {
  std::wstring commandLine = CommandLineArgument(binary);
  for (const std::string& arg : args) commandLine += L" " + CommandLineArgument(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable(L"NUL", false);
  startup.hStdOutput = Inheritable(testsupport::Utf8Path(outPath).wstring(), true);
  startup.hStdError = Inheritable(testsupport::Utf8Path(errPath).wstring(), true);
  PROCESS_INFORMATION process{};
  const bool started =
      CreateProcessW(testsupport::Utf8Path(binary).wstring().c_str(), commandLine.data(), nullptr,
                     nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) != 0;
  // The child has its own copies. Ours are closed even when the start failed: the output files are
  // opened without delete sharing, so RunProgram could not remove them while a handle is open.
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  const bool exited = GetExitCodeProcess(process.hProcess, &status) != 0;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exited ? static_cast<int>(status) : -1;
}

#else

// Between single quotes the shell takes each character as it is, except the quote itself, which
// closes the text, is added escaped and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int Run(const std::string& binary, const std::vector<std::string>& args, const std::string& outPath,
        const std::string& errPath) {
  std::string command = ShellQuote(binary);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  command += " >" + ShellQuote(outPath) + " 2>" + ShellQuote(errPath) + " </dev/null";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace

// A linear congruential generator in 32-bit arithmetic that wraps around. The top byte of the
// state is taken, since the low bits repeat after short periods. Seed 0 starts from state 1; the
// next state, 1015568748, gives the first byte, 60.
Bytes Pattern(std::size_t count, std::uint32_t seed) {
  Bytes bytes(count);
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

Bytes Concat(const std::vector<Bytes>& pieces) {
  Bytes all;
  for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

Bytes Le32(std::int32_t value) {
  // Made unsigned first, so the shifts work on the bit pattern: 258 gives 2, 1, 0, 0 and -1 gives
  // four bytes of 255.
  const auto v = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes RawEntry(std::int32_t length, const Bytes& data) { return Concat({Le32(length), data}); }

Bytes Entry(const Bytes& data) { return RawEntry(static_cast<std::int32_t>(data.size()), data); }

// The inner length counts the payload alone, while Entry counts everything: 3 payload bytes and 2
// trailing ones make 9 bytes, with 3 in the inner field and 9 in the entry's.
Bytes PartData(const Bytes& payload, const Bytes& trailing) {
  return Concat({Le32(static_cast<std::int32_t>(payload.size())), payload, trailing});
}

// Gives each file a seed of its own, so that no two share one pattern: seed 1 uses 101 to 110 for
// the named files and 111 for the program, seed 2 starts at 201.
Application MakeApplication(std::size_t programSize, std::uint32_t seed) {
  Application files;
  std::uint32_t fileSeed = seed * 100;
  for (const auto& [name, size] : kNamedFiles) files[name] = Pattern(size, ++fileSeed);
  files["NALTrain.exe"] = Pattern(programSize, ++fileSeed);
  return files;
}

void WriteApplication(const Application& files, const std::string& dir) {
  testsupport::MakeHostDir(dir);
  for (const auto& [name, bytes] : files) testsupport::WriteHostFile(dir + "/" + name, bytes);
}

// Steps from one length field to the next. After a bad one the next start is unknown, so it
// returns the entries read so far; callers must check the count before indexing.
std::vector<Bytes> DecodePackage(const Bytes& package) {
  std::vector<Bytes> entries;
  std::size_t position = 0;
  while (position < package.size()) {
    if (package.size() - position < 4) {
      ADD_FAILURE() << "length field cut short at byte " << position;
      return entries;
    }
    const std::int32_t length = testsupport::DecodeLength(package.data() + position);
    position += 4;
    if (length < 0 || static_cast<std::size_t>(length) > package.size() - position) {
      ADD_FAILURE() << "entry " << entries.size() + 1 << " has a bad length " << length;
      return entries;
    }
    entries.emplace_back(package.begin() + static_cast<long>(position),
                         package.begin() + static_cast<long>(position) + length);
    position += static_cast<std::size_t>(length);
  }
  EXPECT_EQ(entries.size(), 17u);
  return entries;
}

// Reverses PartData. Bytes after the payload are allowed and dropped; a length that overruns the
// data gives a failure and no bytes.
Bytes Payload(const Bytes& partData) {
  if (partData.size() < 4) {
    ADD_FAILURE() << "part of " << partData.size() << " bytes";
    return {};
  }
  const std::int32_t length = testsupport::DecodeLength(partData.data());
  if (length < 0 || static_cast<std::size_t>(length) > partData.size() - 4) {
    ADD_FAILURE() << "part with payload length " << length;
    return {};
  }
  return Bytes(partData.begin() + 4, partData.begin() + 4 + length);
}

void InstallByHand(const Bytes& package, const std::string& dir) {
  const std::vector<Bytes> entries = DecodePackage(package);
  ASSERT_EQ(entries.size(), 17u);
  testsupport::MakeHostDir(dir);
  const std::vector<std::string> names = {"NALdemo.hlp", "Nal.cfg",   "bu_mess.1", "bu_mess.2",
                                          "message.1",   "message.2", "phone.1",   "phone.2",
                                          "station.1",   "station.2"};
  for (std::size_t i = 0; i < 4; ++i) testsupport::WriteHostFile(dir + "/" + names[i], entries[i]);
  // The seven parts lie between: message.1, name 4, is entry 11, and station.2, name 9, is entry
  // 16.
  for (std::size_t i = 4; i < 10; ++i) {
    testsupport::WriteHostFile(dir + "/" + names[i], entries[i + 7]);
  }
  Bytes program;
  for (std::size_t part = 4; part < 11; ++part) {
    const Bytes payload = Payload(entries[part]);
    program.insert(program.end(), payload.begin(), payload.end());
  }
  testsupport::WriteHostFile(dir + "/NALTrain.exe", program);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Puts a zero high byte before each character, so it suits ASCII names: AB becomes 0, 65, 0, 66.
Bytes Ucs2(const std::string& name) {
  Bytes bytes;
  for (const char c : name) bytes.insert(bytes.end(), {0, static_cast<std::uint8_t>(c)});
  return bytes;
}

std::ptrdiff_t RecordOf(const Bytes& image, const Bytes& name) {
  for (auto at = image.begin();
       (at = std::search(at, image.end(), name.begin(), name.end())) != image.end(); ++at) {
    const std::ptrdiff_t nameAt = at - image.begin();
    // In a directory record the identifier starts at byte 33, its length in bytes is at 32 and the
    // record's own length at 0. The first test also keeps both indexes from going below zero.
    if (nameAt >= 33 && image[nameAt - 1] == name.size() &&
        image[nameAt - 33] >= 33 + name.size()) {
      return nameAt - 33;
    }
  }
  ADD_FAILURE() << "no record named " << std::string(name.begin(), name.end());
  return 0;
}

std::string NaltepBinary() {
  fs::path naltep =
      fs::path(naltep::platform::ThisProgram()).parent_path().parent_path() / "naltep";
#ifdef _WIN32
  naltep += ".exe";
#endif
  return naltep.string();
}

RunResult RunProgram(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& scratch) {
  // The names are fixed, so two runs at once need different scratch folders.
  const std::string outPath = (fs::path(scratch) / "naltep.stdout").string();
  const std::string errPath = (fs::path(scratch) / "naltep.stderr").string();
  RunResult result;
  result.status = Run(binary, args, outPath, errPath);
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return result;
}

}  // namespace naltep_test
