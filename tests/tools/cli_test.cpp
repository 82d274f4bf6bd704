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
      {"pack", "--iso", "--label", "nal", "--no-setup", "source", "disc.iso"},
      {"--quiet"},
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
  EXPECT_THAT(ListHostDir(Host("medium")), ElementsAre("NALTEP", "setup"));
  // The Windows program keeps its extension on the medium.
  WriteHostFile(Host("setup-build.exe"), std::string("MZ"));
  run = Naltep({"pack", "--setup", Host("setup-build.exe"), Host("source"), Host("medium-win")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(ListHostDir(Host("medium-win")), ElementsAre("NALTEP", "setup.exe"));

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

// By default pack takes the setup program that lies beside naltep itself,
// as in the build directory.
TEST_F(CliTest, PackTakesTheSetupBesideNaltepUnlessToldOtherwise) {
  WriteApplication(MakeApplication(10), Host("source"));
  fs::create_directory(Host("bin"));
  fs::copy_file(NaltepBinary(), Host("bin/naltep"));
  const std::string naltep = Host("bin/naltep");

  // No setup beside it: an error, and nothing written.
  RunResult run = RunProgram(naltep, {"pack", Host("source"), Host("medium")}, drive_.Root());
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(Host("bin/setup")));
  EXPECT_FALSE(fs::exists(Host("medium")));

  run = RunProgram(naltep, {"pack", "--no-setup", Host("source"), Host("medium")}, drive_.Root());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(ListHostDir(Host("medium")), ElementsAre("NALTEP"));

  const Bytes setup = Pattern(3000, 4);
  WriteHostFile(Host("bin/setup"), setup);
  run = RunProgram(naltep, {"pack", Host("source"), Host("medium")}, drive_.Root());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadHostFile(Host("medium/setup")), setup);

  // --setup wins over the one beside naltep, in either spelling.
  WriteHostFile(Host("other-setup"), std::string("other"));
  run =
      RunProgram(naltep, {"pack", Host("source"), Host("medium"), "--setup=" + Host("other-setup")},
                 drive_.Root());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadHostFile(Host("medium/setup")), Bytes({'o', 't', 'h', 'e', 'r'}));
}

// A publisher's slips: each is refused before anything is written, the
// source stays as it was, and the message says what to do.
TEST_F(CliTest, SlipsAreRefusedBeforeAnythingIsWritten) {
  const Application app = MakeApplication(1000);
  WriteApplication(app, Host("src"));
  WriteHostFile(Host("setup.exe"), std::string("MZ"));
  fs::create_directory(Host("folder"));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"pack", "--iso", "--no-setup", Host("src"), Host("src/NALdemo.hlp")},
       Host("src/NALdemo.hlp") + ": lies inside " + Host("src") +
           ", which the medium is made from; nothing written: name an output outside it"},
      {{"pack", "--no-setup", Host("src"), Host("src")}, Host("src") + ": is " + Host("src")},
      {{"pack", "--no-setup", Host("src"), Host("src/../src/medium")},
       "lies inside " + Host("src")},
      {{"pack", "--iso", "--setup", Host("setup.exe"), Host("src"), Host("setup.exe")},
       Host("setup.exe") + ": is " + Host("setup.exe")},
      {{"pack", "--iso", "--no-setup", Host("src"), Host("missing/disc.iso")},
       Host("missing") + ": no such folder to write the image in; make it first"},
      {{"pack", "--iso", "--no-setup", Host("src"), Host("folder")},
       Host("folder") + ": a folder; name the image file, as in " + Host("folder/NALTEP.iso")},
      {{"pack", "--iso", "--setup", Host("nothere.exe"), Host("src"), Host("disc.iso")},
       Host("nothere.exe") + ": missing"},
  };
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

  // A name in other letters: said what to do. The medium folder that
  // the run would have made is not left behind.
  fs::rename(Host("src/Nal.cfg"), Host("src/nal.cfg"));
  const RunResult run = Naltep({"pack", "--no-setup", Host("src"), Host("new/medium")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(Host("src/Nal.cfg") +
                                 ": missing (the folder holds nal.cfg, but names must match in "
                                 "case: rename it to Nal.cfg)"));
  EXPECT_FALSE(fs::exists(Host("new")));
}

// What is not the package's fault is not blamed on it, and what could not
// be compared is not counted as a difference.
TEST_F(CliTest, WhatCannotBeReadIsNotCalledWrong) {
  RunResult run = Naltep({"list", Host("nothere")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "naltep: " + Host("nothere") + ": cannot open: No such file or directory\n");

  WriteApplication(MakeApplication(100), Host("src"));
  ASSERT_EQ(Naltep({"pack", "--no-setup", Host("src"), Host("medium")}).status, 0);
  run = Naltep({"verify", Host("medium/NALTEP"), Host("nothere")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "naltep: " + Host("nothere") + ": no such directory\n");
}

// The conventions of the tools publishers know: --version, and a failure
// when standard output cannot be written.
TEST_F(CliTest, VersionAndAStandardOutputThatCannotBeWritten) {
  RunResult run = Naltep({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, testing::MatchesRegex("naltep [0-9]+\\.[0-9]+\n"));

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
