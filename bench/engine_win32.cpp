// Installs a package through setup.exe's own engine under Windows (Wine):
// the application object and the setup window made and shown as setup.exe
// makes them, every message window answered at once, then
// TFrmSetup::RunInstallation once. The Windows counterpart of bench_engine.
//
//   bench_engine_win32 MEDIUM_DIR TARGET_DIR      (Windows paths)
//
// MEDIUM_DIR holds the package NALTEP; TARGET_DIR is the target directory.
// Prints "run_ns <nanoseconds>" and "run_cpu_ns <nanoseconds>" for the run
// alone (run_clock_win32.h) and exits 0 when the run ended with the success
// message, 1 otherwise.
#include <cstdio>
#include <string>

#include "run_clock_win32.h"
#include "src/install/install.h"
#include "vcl/application.h"
#include "win/windows/api.h"

namespace {

#include "forms/naltep.xpm"

std::string WithBackslash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// Handles what is waiting, so that the window is painted before the run.
void HandleWaitingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_engine_win32 MEDIUM_DIR TARGET_DIR\n");
    return 2;
  }
  vcl::TApplication application(argc, argv);
  std::string shown;
  application.SetMessageHandler([&](const vcl::MessageRequest& request) { shown = request.text; });
  application.SetIcon(naltep_icon);
  application.CreateForm(FrmSetup);
  FrmSetup->SourcePath = WithBackslash(argv[1]);
  FrmSetup->TargetPath = WithBackslash(argv[2]);
  FrmSetup->Show();
  HandleWaitingMessages();

  const bench::RunClock clock;
  FrmSetup->RunInstallation();
  clock.Print();
  if (shown != "Die Installation wurde erfolgreich beendet!") {
    std::fprintf(stderr, "bench_engine_win32: %s\n", shown.c_str());
    return 1;
  }
  return 0;
}
