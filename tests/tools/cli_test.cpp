// The naltep program itself: help, usage errors, exit status, and the
// whole round of pack, list and verify as a publisher runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "naltep_fixture.h"
#include "support/tempdrive.h"

namespace naltep_test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using testsupport::ListHostDir;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

class CliTest : public testing::Test {
 protected:
  RunResult Naltep(const std::vector<std::string>& args) {
    return RunProgram(NaltepBinary(), args, drive_.Root());
  }
  std::string Host(const std::string& relative) const { return drive_.Host(relative); }

  testsupport::TempDrive drive_;
};

TEST_F(CliTest, HelpGoesToStandardOutput) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"list", "--help"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult run = Naltep(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, StartsWith("Usage: naltep pack"));
    EXPECT_THAT(run.out, HasSubstr("naltep verify PACKAGE TARGET_DIR"));
    EXPECT_EQ(run.err, "");
    // Each build offers what it does: the Linux one writes and signs
    // discs, naltep.exe does neither.
#ifdef _WIN32
    EXPECT_THAT(run.out, testing::Not(testing::AnyOf(HasSubstr("--iso"), HasSubstr("--sign"))));
#else
    EXPECT_THAT(run.out, testing::AllOf(HasSubstr("--iso"), HasSubstr("--sign CERT.p12")));
#endif
  }
}

TEST_F(CliTest, UsageErrorsExitTwoWithAMessageOnStandardError) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"unpack", "a", "b"},
      {"pack", "source"},
      {"pack", "source", "medium", "extra"},
      {"list"},
      {"list", "a", "b"},
      {"verify", "package"},
      {"list", "--setup", "x", "package"},
      {"pack", "--bogus", "source", "medium"},
      {"pack", "source", "medium", "--setup"},
      {"pack", "--setup", "x", "--no-setup", "source", "medium"},
      // A name for an image without --iso, and a bad label, are slips of
      // the command line too.
      {"pack", "--no-setup", "source", "disc.iso"},
#ifndef _WIN32
      {"pack", "--iso", "--label", "nal", "--no-setup", "source", "disc.iso"},
#endif
      {"--quiet"},
      // A medium carries one program of each kind.
      {"pack", "--setup", "a/setup", "--setup=b/setup", "source", "medium"},
      {"pack", "--setup", "a/setup.exe", "--setup", "b/SETUP.EXE", "source", "medium"},
      {"pack", "--setup", "a/setup.exe", "--no-windows", "source", "medium"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult run = Naltep(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, StartsWith("naltep: "));
    EXPECT_EQ(run.out, "");
  }
  // None of them touched the disk.
  EXPECT_THAT(ListHostDir(drive_.Root()), testing::IsEmpty());
}

// A publisher's round: pack, list, install (here by hand), verify; then a
// damaged installation and a bad source.
TEST_F(CliTest, PackListAndVerifyExitZeroOnSuccessAndOneOnBadInput) {
  const Application app = MakeApplication(777);
  WriteApplication(app, Host("source"));
  WriteHostFile(Host("setup-build"), std::string("#!/bin/sh\n"));

  RunResult run = Naltep({"pack", "--setup", Host("setup-build"), Host("source"), Host("medium")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(ListHostDir(Host("medium")), ElementsAre("NALTEP", "autorun.sh", "setup"));
  // The Windows program keeps its extension on the medium.
  WriteHostFile(Host("setup-build.exe"), std::string("MZ"));
  run = Naltep({"pack", "--setup", Host("setup-build.exe"), Host("source"), Host("medium-win")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(ListHostDir(Host("medium-win")), ElementsAre("NALTEP", "autorun.inf", "setup.exe"));

  run = Naltep({"list", Host("medium/NALTEP")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  for (const auto& [name, bytes] : app) EXPECT_THAT(run.out, HasSubstr(name));

  InstallByHand(ReadHostFile(Host("medium/NALTEP")), Host("NAL_TEP"));
  run = Naltep({"verify", Host("medium/NALTEP"), Host("NAL_TEP")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");

  WriteHostFile(Host("NAL_TEP/phone.1"), std::string("changed"));
  run = Naltep({"verify", Host("medium/NALTEP"), Host("NAL_TEP")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("phone.1: "));

  fs::remove(Host("source/message.2"));
  run = Naltep({"pack", "--no-setup", Host("source"), Host("medium2")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(Host("source/message.2") + ": missing"));
  EXPECT_FALSE(fs::exists(Host("medium2")));
}

// Names in any script reach the files and come back in the output as they
// were given, "Ü" as well as letters beyond any one code page.
TEST_F(CliTest, PathsBeyondAsciiGoThroughUnchanged) {
  const std::string folder = "Übung Łódź ΩΣ";
  WriteApplication(MakeApplication(321), Host(folder + "/source"));
  const std::string medium = Host(folder + "/medium");
  const std::string package = Host(folder + "/medium/NALTEP");

  RunResult run = Naltep({"pack", "--no-setup", Host(folder + "/source"), medium});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith("wrote " + package + " ("));
  EXPECT_THAT(ListHostDir(medium), ElementsAre("NALTEP"));

  run = Naltep({"list", package});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(package + ": 17 entries, "));

  InstallByHand(ReadHostFile(package), Host(folder + "/NAL_TEP"));
  run = Naltep({"verify", package, Host(folder + "/NAL_TEP")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith(Host(folder + "/NAL_TEP") + ": holds exactly what " + package));

  // A message names the path as well.
  run = Naltep({"list", Host(folder + "/fehlt")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(Host(folder + "/fehlt") + ": "));
}

// By default pack takes both setup programs from beside naltep itself, as
// an installed naltep has them; --setup chooses, --no-windows and
// --no-linux leave one out.
TEST_F(CliTest, PackTakesTheSetupProgramsBesideNaltepUnlessToldOtherwise) {
  WriteApplication(MakeApplication(10), Host("source"));
  fs::create_directory(Host("bin"));
  fs::copy_file(NaltepBinary(), Host("bin/naltep"));
  const std::string naltep = Host("bin/naltep");
  auto pack = [&](std::vector<std::string> options, const std::string& medium) {
    options.insert(options.end(), {Host("source"), Host(medium)});
    options.insert(options.begin(), "pack");
    return RunProgram(naltep, options, drive_.Root());
  };

  // No program beside it: an error that says where it looked, and nothing
  // written.
  RunResult run = pack({}, "medium");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(Host("bin/setup.exe")));
  EXPECT_FALSE(fs::exists(Host("medium")));

  run = pack({"--no-setup"}, "medium");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(ListHostDir(Host("medium")), ElementsAre("NALTEP"));

  const Bytes windows = Pattern(3000, 4);
  const Bytes linux = Pattern(2000, 5);
  WriteHostFile(Host("bin/setup.exe"), windows);
  WriteHostFile(Host("bin/setup"), linux);
  run = pack({}, "both");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(ListHostDir(Host("both")),
              ElementsAre("NALTEP", "autorun.inf", "autorun.sh", "setup", "setup.exe"));
  EXPECT_EQ(ReadHostFile(Host("both/setup.exe")), windows);
  EXPECT_EQ(ReadHostFile(Host("both/setup")), linux);
  EXPECT_THAT(ReadHostFile(Host("both/autorun.inf")),
              testing::ElementsAreArray(std::string("[autorun]\r\nopen=setup.exe\r\n"
                                                    "icon=setup.exe\r\n")));

  run = pack({"--no-linux"}, "windows");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(ListHostDir(Host("windows")), ElementsAre("NALTEP", "autorun.inf", "setup.exe"));
  run = pack({"--no-windows"}, "linux");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(ListHostDir(Host("linux")), ElementsAre("NALTEP", "autorun.sh", "setup"));

  // --setup chooses the programs, in either spelling, and only those go.
  WriteHostFile(Host("other-setup"), std::string("other"));
  run = pack({"--setup=" + Host("other-setup")}, "other");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(ListHostDir(Host("other")), ElementsAre("NALTEP", "autorun.sh", "setup"));
  EXPECT_EQ(ReadHostFile(Host("other/setup")), Bytes({'o', 't', 'h', 'e', 'r'}));
}

// A Linux program laid out with what it carries (a qt.conf beside it)
// brings its whole folder, as it lies, onto a medium folder.
TEST_F(CliTest, TheLinuxProgramBringsItsFolder) {
  WriteApplication(MakeApplication(10), Host("source"));
  testsupport::MakeHostDir(Host("bundle/lib/plugins/platforms"));
  WriteHostFile(Host("bundle/setup"), std::string("program"));
  WriteHostFile(Host("bundle/qt.conf"), std::string("[Paths]\n"));
  WriteHostFile(Host("bundle/lib/libQt6Core.so.6"), std::string("core"));
  WriteHostFile(Host("bundle/lib/plugins/platforms/libqxcb.so"), std::string("xcb"));
  WriteHostFile(Host("bundle/launcher"), std::string("#!/bin/sh\n"));

  RunResult run = Naltep({"pack", "--setup", Host("bundle/setup"), Host("source"), Host("medium")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(ListHostDir(Host("medium")),
              ElementsAre("NALTEP", "autorun.sh", "launcher", "lib", "qt.conf", "setup"));
  EXPECT_EQ(ReadHostFile(Host("medium/lib/plugins/platforms/libqxcb.so")), Bytes({'x', 'c', 'b'}));
  EXPECT_EQ(ReadHostFile(Host("medium/qt.conf")), ReadHostFile(Host("bundle/qt.conf")));

#ifndef _WIN32
  // autorun.sh, wherever it is started from, starts the program in the
  // medium's own folder.
  WriteHostFile(Host("bundle/setup"), std::string("#!/bin/sh\npwd\n"));
  fs::permissions(Host("bundle/setup"), fs::perms::owner_all);
  run = Naltep({"pack", "--setup", Host("bundle/setup"), Host("source"), Host("medium")});
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunProgram(Host("medium/autorun.sh"), {}, drive_.Root());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, fs::canonical(Host("medium")).string() + "\n");
#endif

  // Packed again over it: the same, nothing left of the temporary files.
  run = Naltep({"pack", "--setup", Host("bundle/setup"), Host("source"), Host("medium")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(ListHostDir(Host("medium/lib")), ElementsAre("libQt6Core.so.6", "plugins"));
}

// A publisher's slips: each is refused before anything is written, the
// source stays as it was, and the message says what to do.
TEST_F(CliTest, SlipsAreRefusedBeforeAnythingIsWritten) {
  const Application app = MakeApplication(1000);
  WriteApplication(app, Host("src"));
  WriteHostFile(Host("setup.exe"), std::string("MZ"));
  fs::create_directory(Host("folder"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  std::vector<Case> cases = {
      {{"pack", "--no-setup", Host("src"), Host("src")},
       Host("src") + ": is " + Host("src") +
           ", which the medium is made from; nothing written: name an output outside it"},
      {{"pack", "--no-setup", Host("src"), Host("src/../src/medium")},
       "lies inside " + Host("src")},
  };
#ifndef _WIN32
  // The checks of an image, which the Linux build writes.
  cases.insert(
      cases.end(),
      {
          {{"pack", "--iso", "--no-setup", Host("src"), Host("src/NALdemo.hlp")},
           Host("src/NALdemo.hlp") + ": lies inside " + Host("src")},
          {{"pack", "--iso", "--setup", Host("setup.exe"), Host("src"), Host("setup.exe")},
           Host("setup.exe") + ": is " + Host("setup.exe")},
          {{"pack", "--iso", "--no-setup", Host("src"), Host("missing/disc.iso")},
           Host("missing") + ": no such folder to write the image in; make it first"},
          {{"pack", "--iso", "--no-setup", Host("src"), Host("folder")},
           Host("folder") + ": a folder; name the image file, as in " + Host("folder/NALTEP.iso")},
          {{"pack", "--iso", "--setup", Host("nothere.exe"), Host("src"), Host("disc.iso")},
           Host("nothere.exe") + ": missing"},
      });
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult run = Naltep(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(ListHostDir(drive_.Root()), ElementsAre("folder", "setup.exe", "src"));
    EXPECT_THAT(ListHostDir(Host("folder")), testing::IsEmpty());
    for (const auto& [name, bytes] : app) EXPECT_EQ(ReadHostFile(Host("src/" + name)), bytes);
  }

  // A name in other letters (where names have case): said what to do.
  // The medium folder that the run would have made is not left behind.
#ifdef _WIN32
  fs::remove(Host("src/Nal.cfg"));
  const std::string missing = Host("src/Nal.cfg") + ": missing";
#else
  fs::rename(Host("src/Nal.cfg"), Host("src/nal.cfg"));
  const std::string missing = Host("src/Nal.cfg") +
                              ": missing (the folder holds nal.cfg, but names must match in "
                              "case: rename it to Nal.cfg)";
#endif
  const RunResult run = Naltep({"pack", "--no-setup", Host("src"), Host("new/medium")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(missing));
  EXPECT_FALSE(fs::exists(Host("new")));
}

// What is not the package's fault is not blamed on it, and what could not
// be compared is not counted as a difference.
TEST_F(CliTest, WhatCannotBeReadIsNotCalledWrong) {
  RunResult run = Naltep({"list", Host("nothere")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, StartsWith("naltep: " + Host("nothere") + ": cannot open: "));
  EXPECT_THAT(run.err, testing::Not(HasSubstr("would not install")));

  WriteApplication(MakeApplication(100), Host("src"));
  ASSERT_EQ(Naltep({"pack", "--no-setup", Host("src"), Host("medium")}).status, 0);
  run = Naltep({"verify", Host("medium/NALTEP"), Host("nothere")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, StartsWith("naltep: " + Host("nothere") + ": no such directory"));
  EXPECT_THAT(run.err, testing::Not(HasSubstr("difference")));
}

// The conventions of the tools publishers know: --version, and a failure
// when standard output cannot be written.
TEST_F(CliTest, VersionAndAStandardOutputThatCannotBeWritten) {
  RunResult run = Naltep({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, StartsWith("naltep "));
  EXPECT_NE(run.out.find_first_of("0123456789"), std::string::npos) << run.out;

#ifndef _WIN32
  // /dev/full: every write fails as on a full disk.
  WriteApplication(MakeApplication(100), Host("src"));
  ASSERT_EQ(Naltep({"pack", "--no-setup", Host("src"), Host("medium")}).status, 0);
  for (const std::string& args :
       {std::string("--version"), std::string("--help"), "list " + Host("medium/NALTEP")}) {
    SCOPED_TRACE(args);
    run = RunProgram("sh", {"-c", "exec \"$0\" " + args + " >/dev/full", NaltepBinary()},
                     drive_.Root());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("naltep: cannot write the standard output: "));
  }
#endif
}

// An entry that the 32-bit Windows program cannot hold in memory is a
// warning: other setup programs install it.
TEST_F(CliTest, AnEntryTooLargeForTheWindowsProgramIsAWarning) {
  // A package with a first entry of 545 MiB, its bytes a hole in the file.
  constexpr std::int32_t kLarge = 545 << 20;
  std::vector<Bytes> rest;
  for (int i = 1; i < 17; ++i)
    rest.push_back(i >= 4 && i <= 10 ? Entry(PartData({1, 2})) : Entry({}));
  const Bytes tail = Concat(rest);
  {
    std::ofstream out(Host("NALTEP"), std::ios::binary);
    const Bytes length = Le32(kLarge);
    out.write(reinterpret_cast<const char*>(length.data()), 4);
    out.seekp(4 + kLarge);
    out.write(reinterpret_cast<const char*>(tail.data()),
              static_cast<std::streamsize>(tail.size()));
  }
  const RunResult run = Naltep({"list", Host("NALTEP")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr(": warning: entry 1 (NALdemo.hlp): 571473920 bytes, more than the "
                                 "32-bit Windows setup program can hold in memory (544 MiB)"));
  EXPECT_THAT(run.out, HasSubstr("installs it cleanly, but the 32-bit Windows one does not"));
}

}  // namespace
}  // namespace naltep_test
