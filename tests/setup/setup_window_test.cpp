/*
 * Checks the main window of the setup program: its layout, its default paths, its icon, and the
 * ways in which the program ends. Tests that need the message loop queue their action with Later
 * and then enter the loop, which returns when the program terminates. Installations are started
 * through the copy timer, as in real use, and judged by the recorded messages and the files on the
 * temporary drive. The window is a global that the fixture creates and deletes around each test.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "rtl/memory.h"
#include "setup_fixture.h"
#include "support/driver.h"
#include "support/package.h"
#include "support/watchdog.h"
#include "win/win.h"

namespace {

#include "forms/naltep.xpm"

using testdriver::Key;
using testsupport::Messages;

// Runs the message loop until the program asks for its end, or fails the
// test after ten seconds.
void RunUntilTerminated() {
  // A named object, so that it lives until Run returns; an unnamed temporary would be gone before
  // the loop began.
  const testsupport::Watchdog watchdog(10000, "the program did not end");
  vcl::Application->Run();
}

// A complete package of a few bytes an entry, on the medium C:\medium.
testsupport::Package PutPackageOnMedium(const testsupport::TempDrive& drive) {
  // Returned to the caller, who can compare an installed file with the bytes that went into the
  // package.
  const testsupport::Package package = testsupport::MakePackage(7, testsupport::SmallShape());
  testsupport::MakeHostDir(drive.Host("medium"));
  testsupport::WriteHostFile(drive.Host("medium/NALTEP"), package.Encode());
  return package;
}

TEST_F(SetupWindowTest, CoversTheScreenAndPlacesItsControlsFromTheOuterSize) {
  EXPECT_EQ(FrmSetup->BoundsRect(), (vcl::TRect{0, 0, 1024, 768}));
  EXPECT_EQ(FrmSetup->Caption(), "Setup ...");
  EXPECT_EQ(FrmSetup->Color(), vcl::RGB(0, 0, 255));
  EXPECT_EQ(FrmSetup->BorderStyle(), vcl::TBorderStyle::bsSingle);

  // Margins 768 div 12 = 64 and 1024 div 17 = 60.
  EXPECT_EQ(FrmSetup->BttnAbbrechen->BoundsRect(), (vcl::TRect{879, 676, 85, 28}));
  // Placed to the left of Abbrechen with a gap of 5: 1024 - 85 - 60 = 879, and 879 - 85 - 5 = 789.
  // Both tops are 768 - 28 - 64 = 676.
  EXPECT_EQ(FrmSetup->BttnStarten->BoundsRect(), (vcl::TRect{789, 676, 85, 28}));
  // The top is half the screen height plus half the gauge's own, 384 + 25 = 409; the width is 1024
  // - 60 = 964.
  EXPECT_EQ(FrmSetup->Gauge1->BoundsRect(), (vcl::TRect{60, 409, 964, 50}));
  EXPECT_FALSE(FrmSetup->Gauge1->Visible());
  EXPECT_EQ(FrmSetup->BttnStarten->Caption(), "Starten");
  EXPECT_EQ(FrmSetup->BttnAbbrechen->Caption(), "Abbrechen");
  EXPECT_TRUE(FrmSetup->BttnAbbrechen->Cancel());

  // The titles keep their stored places at the top left, in the order they
  // are painted: each shadow before its white twin.
  const std::vector<vcl::TControl*> titles = {FrmSetup->LblNALTEPTrainingSchatten,
                                              FrmSetup->LblSetupSchatten, FrmSetup->LblSetup,
                                              FrmSetup->LblNALTEPTraining};
  // Compares the first four controls only, and needs the window to have at least that many.
  EXPECT_TRUE(std::equal(titles.begin(), titles.end(), FrmSetup->Controls().begin()));
  EXPECT_EQ(FrmSetup->LblSetup->Left(), 0);
  EXPECT_EQ(FrmSetup->LblSetup->Top(), 4);
  EXPECT_EQ(FrmSetup->LblSetupSchatten->Left(), 5);
  EXPECT_EQ(FrmSetup->LblSetupSchatten->Top(), 1);
  EXPECT_EQ(FrmSetup->LblNALTEPTraining->Left(), 0);
  EXPECT_EQ(FrmSetup->LblNALTEPTraining->Top(), 61);
  EXPECT_EQ(FrmSetup->LblNALTEPTrainingSchatten->Left(), 2);
  EXPECT_EQ(FrmSetup->LblNALTEPTrainingSchatten->Top(), 62);
  EXPECT_EQ(FrmSetup->LblNALTEPTraining->Caption(), "NAL TEP TRAINING Merrow Version 1.1");
  EXPECT_EQ(FrmSetup->LblSetup->Font().Height, 47);
  EXPECT_TRUE(FrmSetup->LblSetup->Font().Bold && FrmSetup->LblSetup->Font().Italic);
  EXPECT_EQ(FrmSetup->LblSetup->Font().Color, vcl::TColor::clWhite);
  EXPECT_EQ(FrmSetup->LblSetupSchatten->Font().Color, vcl::TColor::clGray);
  EXPECT_EQ(FrmSetup->LblNALTEPTraining->Font().Height, 20);
  EXPECT_TRUE(FrmSetup->LblSetup->Transparent());
  EXPECT_FALSE(FrmSetup->LblSetupSchatten->Transparent());

  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
  EXPECT_EQ(FrmSetup->TmrFileCopy->Interval(), 100);
}

TEST_F(SetupWindowTest, StartsWithTheDefaultTargetAndTheProgramsOwnDirectory) {
  // Still without a closing backslash, which the dialog adds when it closes.
  EXPECT_EQ(FrmSetup->TargetPath.Str(), "C:\\NAL_TEP");
  const std::string program = win::GetModuleFileName();
  // Keeps the backslash. With none in the path, rfind gives npos, npos + 1 wraps to 0, and the
  // result is empty, as in the "setup" case below.
  EXPECT_EQ(FrmSetup->SourcePath.Str(), program.substr(0, program.rfind('\\') + 1));
}

// Needs no window, because ProgramDirectory works on its argument alone.
TEST(SetupWindowProgram, DirectoryIsThePathUpToTheLastBackslashWhateverTheNamesLength) {
  struct Case {
    std::string program, directory;
  };
  const Case cases[] = {
      {"A:\\SETUP.EXE", "A:\\"},  // nine characters: as cutting nine would give
      {"Z:\\media\\cd\\setup", "Z:\\media\\cd\\"},
      {"C:\\medium\\install-the-training.bin", "C:\\medium\\"},
      {"setup", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgramDirectory(c.program).Str(), c.directory) << c.program;

  const std::string deep = "C:\\" + std::string(300, 'x') + "\\setup";
  // The directory has 3 + 300 + 1 = 304 characters and is cut to the 255 that a path string holds.
  EXPECT_EQ(ProgramDirectory(deep).Length(), 255u);
}

TEST(SetupWindowProgram, IconIsA32By32ImageInAtMost16Colours) {
  // The XPM header: width, height, number of colours, characters per pixel;
  // then one line per colour ("None" is no colour), then the rows.
  const std::vector<std::string> lines(std::begin(naltep_icon), std::end(naltep_icon));
  int width = 0;
  int height = 0;
  int colours = 0;
  int perPixel = 0;
  // The sizes read here steer the checks below, so the test stops if one of the four is missing.
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d", &width, &height, &colours, &perPixel), 4);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  int real = 0;
  // Colour lines follow the header, hence the start at 1. Transparency does not use up one of the
  // 16 colours.
  for (int i = 1; i <= colours; ++i) real += lines[i].ends_with("None") ? 0 : 1;
  EXPECT_LE(real, 16);
  // One header line, the colours and the rows. The loop below indexes by these counts, so a
  // mismatch must end the test here.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + colours + height));
  for (int row = 0; row < height; ++row) {
    EXPECT_EQ(lines[static_cast<std::size_t>(1 + colours + row)].size(),
              static_cast<std::size_t>(width * perPixel));
  }
}

TEST_F(SetupWindowTest, StartenHasTheFocusFirst) {
  FrmSetup->Show();
  EXPECT_EQ(FrmSetup->ActiveControl(), FrmSetup->BttnStarten);
}

// Each way runs as a test of its own: the program ends once per process.
class SetupWindowEndingTest : public SetupWindowTest, public testing::WithParamInterface<int> {};

// The parameter picks one entry of `ways`. Esc works through Abbrechen, which is the window's
// Cancel button.
TEST_P(SetupWindowEndingTest, EndsTheMessageLoopWithoutAQuestion) {
  const std::function<void()> ways[] = {
      [] { testdriver::PressKey(*FrmSetup, Key::kEscape); },
      [] { testdriver::Click(*FrmSetup->BttnAbbrechen); },
      [] { testdriver::CloseByCloseBox(*FrmSetup); },
  };
  // Queued first, because Run does not return until the program ends.
  testdriver::Later(ways[GetParam()]);
  RunUntilTerminated();
  EXPECT_TRUE(vcl::Application->Terminated());
  EXPECT_TRUE(Messages().empty());
}

// The values are indexes into `ways`: a further way needs an entry there and its index here.
INSTANTIATE_TEST_SUITE_P(EscAbbrechenCloseBox, SetupWindowEndingTest, testing::Values(0, 1, 2));

TEST_F(SetupWindowTest, TheCopyTimerInstallsOnceAndEndsTheProgram) {
  const testsupport::Package package = PutPackageOnMedium(drive_);
  FrmSetup->SourcePath = drive_.Win("medium") + "\\";
  FrmSetup->TargetPath = drive_.Win("NAL_TEP") + "\\";

  // Switched on from inside the running loop, as the dialog's Akzeptieren would leave it.
  testdriver::Later([] { FrmSetup->TmrFileCopy->SetEnabled(true); });
  RunUntilTerminated();

  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
  // The timer has to be off after its first tick; ticking on every 100 ms, it could install again
  // and report twice.
  ASSERT_EQ(Messages().size(), 1u) << "one run only";
  EXPECT_EQ(Messages()[0].text, "Die Installation wurde erfolgreich beendet!");
  EXPECT_EQ(testsupport::ReadHostFile(drive_.Host("NAL_TEP/NALTrain.exe")), package.programFile);
}

TEST_F(SetupWindowTest, TheProgramEndsAfterAReportedIoError) {
  // The directory exists but holds no package, so opening the file is what fails.
  testsupport::MakeHostDir(drive_.Host("empty medium"));
  FrmSetup->SourcePath = drive_.Win("empty medium") + "\\";
  testdriver::Later([] { FrmSetup->TmrFileCopy->SetEnabled(true); });
  RunUntilTerminated();

  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].caption, "Fehler");
  EXPECT_EQ(Messages()[0].text, "Folgender Fehler trat auf: Datei nicht gefunden");
}

TEST_F(SetupWindowTest, AfterRunningOutOfMemoryTheWindowStaysAndShowsTheError) {
  PutPackageOnMedium(drive_);
  FrmSetup->SourcePath = drive_.Win("medium") + "\\";
  // Arranged before the loop starts, so that the failure strikes during the installation.
  rtl::FailAllocation(1);

  // Both start as the opposite of what is expected, so the test also fails if the look below never
  // happens.
  bool endedByTheProgram = true;
  bool gaugeVisible = false;
  testsupport::AnswerMessagesAutomatically([&](const vcl::MessageRequest&) {
    // Look a moment later, when the timer's handler has returned.
    testdriver::Later(
        [&] {
          endedByTheProgram = vcl::Application->Terminated();
          gaugeVisible = FrmSetup->Gauge1->Showing();
          // The program does not end by itself in this case, so the test ends it once it has
          // looked; otherwise the watchdog would fail the test.
          vcl::Application->Terminate();
        },
        200);
  });
  testdriver::Later([] { FrmSetup->TmrFileCopy->SetEnabled(true); });
  RunUntilTerminated();
  // Takes the answering function away again, since it refers to local variables of this test.
  testsupport::AnswerMessagesAutomatically();

  EXPECT_FALSE(endedByTheProgram);
  EXPECT_TRUE(gaugeVisible);
  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
  ASSERT_EQ(Messages().size(), 1u);
  // An exception display under the program's title, unlike the I/O error above, which is reported
  // under "Fehler" and ends the program.
  EXPECT_EQ(Messages()[0].kind, vcl::MessageKind::kExceptionDisplay);
  EXPECT_EQ(Messages()[0].text, "Speicher reicht nicht aus.");
  EXPECT_EQ(Messages()[0].caption, vcl::Application->Title());
  EXPECT_EQ(Messages()[0].icon, vcl::MessageIcon::kStop);
}

}  // namespace
