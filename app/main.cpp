// The setup program: it reads no arguments; it shows the setup window and
// runs until the window asks for the end.
#include "src/install/install.h"
#include "vcl/application.h"

namespace {
#include "forms/naltep.xpm"
}  // namespace

int main(int argc, char** argv) {
  vcl::TApplication application(argc, argv);
  application.SetIcon(naltep_icon);
  application.CreateForm(FrmSetup);
  application.Run();
  return 0;
}
