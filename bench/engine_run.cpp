// Installs a package through the setup program's own engine, without a
// display and without anyone to press a button: the setup window is made
// and shown as the program does it (offscreen unless QT_QPA_PLATFORM says
// otherwise), every message window is answered at once, and
// TFrmSetup::RunInstallation runs once.
//
//   bench_engine MEDIUM_DIR TARGET_DIR
//
// MEDIUM_DIR holds the package NALTEP; it becomes drive D:. TARGET_DIR is
// the target directory; its parent becomes drive C:. Prints
// "run_ns <nanoseconds>" for the run alone and exits 0 when the run ended
// with the success message, 1 otherwise.
#include <QCoreApplication>
#include <QtGlobal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "src/install/install.h"
#include "vcl/application.h"
#include "win/drives.h"
#include "win/posix/stand_in.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_engine MEDIUM_DIR TARGET_DIR\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::filesystem::path medium = std::filesystem::absolute(argv[1]);
  const std::filesystem::path target = std::filesystem::absolute(argv[2]);

  vcl::TApplication application(argc, argv);
  std::string shown;
  application.SetMessageHandler([&](const vcl::MessageRequest& request) { shown = request.text; });

  win::SetDriveTable({{'C', target.parent_path().string()}, {'D', medium.string()}});
  application.CreateForm(FrmSetup);
  FrmSetup->SourcePath = "D:\\";
  FrmSetup->TargetPath = "C:\\" + target.filename().string() + "\\";
  FrmSetup->Show();
  QCoreApplication::processEvents();

  const auto start = std::chrono::steady_clock::now();
  FrmSetup->RunInstallation();
  const auto end = std::chrono::steady_clock::now();

  std::printf("run_ns %lld\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()));
  if (shown != "Die Installation wurde erfolgreich beendet!") {
    std::fprintf(stderr, "bench_engine: %s\n", shown.c_str());
    return 1;
  }
  return 0;
}
