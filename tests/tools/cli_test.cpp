// The naltep program itself: help, usage errors, exit status, and the
// whole round of pack, list and verify as a publisher runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace naltep_test
