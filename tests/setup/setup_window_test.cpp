#include <QColor>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/memory.h"
#include "setup_fixture.h"
#include "support/package.h"
#include "win/win.h"

namespace {

using testsupport::Messages;

// Runs the message loop until the program asks for its end, or fails the
// test after ten seconds.
void RunUntilTerminated() {
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "the program did not end";
    vcl::Application->Terminate();
  });
  watchdog.start(10000);
  vcl::Application->Run();
}

// A complete package of a few bytes an entry, on the medium C:\medium.
testsupport::Package PutPackageOnMedium(const testsupport::TempDrive& drive) {
  const testsupport::Package package = testsupport::MakePackage(7, testsupport::SmallShape());
  testsupport::MakeHostDir(drive.Host("medium"));
  testsupport::WriteHostFile(drive.Host("medium/NALTEP"), package.Encode());
  return package;
}

TEST_F(SetupWindowTest, CoversTheScreenAndPlacesItsControlsFromTheOuterSize) {
  EXPECT_EQ(FrmSetup->frameGeometry(), QRect(0, 0, 1024, 768));
  EXPECT_EQ(FrmSetup->windowTitle(), "Setup ...");
  EXPECT_EQ(FrmSetup->palette().color(QPalette::Window), QColor(0, 0, 255));
  EXPECT_EQ(FrmSetup->minimumSize(), FrmSetup->maximumSize()) << "fixed border";
  EXPECT_FALSE(FrmSetup->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(FrmSetup->windowFlags() & Qt::WindowMaximizeButtonHint);

  // Margins 768 div 12 = 64 and 1024 div 17 = 60.
  EXPECT_EQ(FrmSetup->BttnAbbrechen->geometry(), QRect(879, 676, 85, 28));
  EXPECT_EQ(FrmSetup->BttnStarten->geometry(), QRect(789, 676, 85, 28));
  EXPECT_EQ(FrmSetup->Gauge1->geometry(), QRect(60, 409, 964, 50));
  EXPECT_FALSE(FrmSetup->Gauge1->isVisibleTo(FrmSetup));
  EXPECT_EQ(FrmSetup->BttnStarten->text(), "Starten");
  EXPECT_EQ(FrmSetup->BttnAbbrechen->text(), "Abbrechen");

  // The titles keep their stored places at the top left.
  EXPECT_EQ(FrmSetup->LblSetup->pos(), QPoint(0, 4));
  EXPECT_EQ(FrmSetup->LblSetupSchatten->pos(), QPoint(5, 1));
  EXPECT_EQ(FrmSetup->LblNALTEPTraining->pos(), QPoint(0, 61));
  EXPECT_EQ(FrmSetup->LblNALTEPTrainingSchatten->pos(), QPoint(2, 62));
  EXPECT_EQ(FrmSetup->LblNALTEPTraining->text(), "NAL TEP TRAINING Merrow Version 1.1");
  EXPECT_EQ(FrmSetup->LblSetup->font().pixelSize(), 47);
  EXPECT_TRUE(FrmSetup->LblSetup->font().bold() && FrmSetup->LblSetup->font().italic());
  EXPECT_EQ(FrmSetup->LblNALTEPTraining->font().pixelSize(), 20);
  EXPECT_TRUE(FrmSetup->LblSetup->Transparent());
  EXPECT_FALSE(FrmSetup->LblSetupSchatten->Transparent());

  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
  EXPECT_EQ(FrmSetup->TmrFileCopy->Interval(), 100);
}

TEST_F(SetupWindowTest, StartsWithTheDefaultTargetAndTheProgramsOwnDirectory) {
  EXPECT_EQ(FrmSetup->TargetPath.Str(), "C:\\NAL_TEP");
  const std::string program = win::GetModuleFileName();
  EXPECT_EQ(FrmSetup->SourcePath.Str(), program.substr(0, program.rfind('\\') + 1));
}

TEST(ProgramDirectory, IsThePathUpToTheLastBackslashWhateverTheNamesLength) {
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
  EXPECT_EQ(ProgramDirectory(deep).Length(), 255u);
}

TEST(ProgramIcon, IsA32By32ImageInAtMost16Colours) {
  const QImage icon(":/forms/naltep.xpm");
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size(), QSize(32, 32));
  QSet<QRgb> colours;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      if (qAlpha(icon.pixel(x, y)) != 0) colours.insert(icon.pixel(x, y));
    }
  }
  EXPECT_LE(colours.size(), 16);
}

TEST_F(SetupWindowTest, DrawsEachTitleWithAGrayShadow) {
  FrmSetup->Show();
  const QImage image = FrmSetup->grab().toImage();
  // The extent of the pixels of one colour in a rectangle.
  auto extent = [&](const QRect& area, const QColor& color) {
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (QColor(image.pixel(x, y)) == color) found |= QRect(x, y, 1, 1);
      }
    }
    return found;
  };
  const QColor white(255, 255, 255);
  const QColor gray(128, 128, 128);

  // "Setup": the shadow lies 5 px to the right and 3 px above.
  const QRect setup = extent(QRect(0, 0, 160, 60), white);
  const QRect setupShadow = extent(QRect(0, 0, 160, 60), gray);
  ASSERT_FALSE(setup.isEmpty());
  EXPECT_EQ(setupShadow.top(), setup.top() - 3);
  EXPECT_EQ(setupShadow.right(), setup.right() + 5);

  // The product title: 2 px to the right and 1 px below.
  const QRect title = extent(QRect(0, 60, 500, 30), white);
  const QRect titleShadow = extent(QRect(0, 60, 500, 30), gray);
  ASSERT_FALSE(title.isEmpty());
  EXPECT_EQ(titleShadow.bottom(), title.bottom() + 1);
  EXPECT_EQ(titleShadow.right(), title.right() + 2);

  // Blue elsewhere.
  EXPECT_EQ(QColor(image.pixel(500, 300)), QColor(0, 0, 255));
}

TEST_F(SetupWindowTest, StartenHasTheFocusFirst) {
  FrmSetup->Show();
  EXPECT_EQ(FrmSetup->focusWidget(), FrmSetup->BttnStarten);
}

// Each way runs as a test of its own: the program ends once per process.
class EndingTheProgram : public SetupWindowTest, public testing::WithParamInterface<int> {};

TEST_P(EndingTheProgram, EndsTheMessageLoopWithoutAQuestion) {
  const std::function<void()> ways[] = {
      [] { QTest::keyClick(FrmSetup->focusWidget(), Qt::Key_Escape); },
      [] { QTest::mouseClick(FrmSetup->BttnAbbrechen, Qt::LeftButton); },
      [] { FrmSetup->close(); },  // the close box
  };
  QTimer::singleShot(0, ways[GetParam()]);
  RunUntilTerminated();
  EXPECT_TRUE(vcl::Application->Terminated());
  EXPECT_TRUE(Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(EscAbbrechenCloseBox, EndingTheProgram, testing::Values(0, 1, 2));

TEST_F(SetupWindowTest, TheCopyTimerInstallsOnceAndEndsTheProgram) {
  const testsupport::Package package = PutPackageOnMedium(drive_);
  FrmSetup->SourcePath = "C:\\medium\\";
  FrmSetup->TargetPath = "C:\\NAL_TEP\\";

  QTimer::singleShot(0, [] { FrmSetup->TmrFileCopy->SetEnabled(true); });
  RunUntilTerminated();

  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
  ASSERT_EQ(Messages().size(), 1u) << "one run only";
  EXPECT_EQ(Messages()[0].text, "Die Installation wurde erfolgreich beendet!");
  EXPECT_EQ(testsupport::ReadHostFile(drive_.Host("NAL_TEP/NALTrain.exe")), package.programFile);
}

TEST_F(SetupWindowTest, TheProgramEndsAfterAReportedIoError) {
  testsupport::MakeHostDir(drive_.Host("empty medium"));
  FrmSetup->SourcePath = "C:\\empty medium\\";
  QTimer::singleShot(0, [] { FrmSetup->TmrFileCopy->SetEnabled(true); });
  RunUntilTerminated();

  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].caption, "Fehler");
  EXPECT_EQ(Messages()[0].text, "Folgender Fehler trat auf: Datei nicht gefunden");
}

TEST_F(SetupWindowTest, AfterRunningOutOfMemoryTheWindowStaysAndShowsTheError) {
  PutPackageOnMedium(drive_);
  FrmSetup->SourcePath = "C:\\medium\\";
  rtl::FailAllocation(1);

  bool endedByTheProgram = true;
  bool gaugeVisible = false;
  testsupport::AnswerMessagesAutomatically([&](const vcl::MessageRequest&) {
    // Look a moment later, when the timer's handler has returned.
    QTimer::singleShot(200, [&] {
      endedByTheProgram = vcl::Application->Terminated();
      gaugeVisible = FrmSetup->Gauge1->isVisible();
      vcl::Application->Terminate();
    });
  });
  QTimer::singleShot(0, [] { FrmSetup->TmrFileCopy->SetEnabled(true); });
  RunUntilTerminated();
  testsupport::AnswerMessagesAutomatically();

  EXPECT_FALSE(endedByTheProgram);
  EXPECT_TRUE(gaugeVisible);
  EXPECT_FALSE(FrmSetup->TmrFileCopy->Enabled());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].kind, vcl::MessageKind::kExceptionDisplay);
  EXPECT_EQ(Messages()[0].text, "Speicher reicht nicht aus.");
  EXPECT_EQ(Messages()[0].caption, vcl::Application->Title());
  EXPECT_EQ(Messages()[0].icon, vcl::MessageIcon::kStop);
}

}  // namespace
