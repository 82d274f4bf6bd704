// The setup program: it reads no arguments; it shows the setup window and
// runs until the window asks for the end.
#include <QIcon>

#include "src/install/install.h"
#include "vcl/application.h"

int main(int argc, char** argv) {
  vcl::TApplication application(argc, argv);
  application.SetIcon(QIcon(":/forms/naltep.xpm"));
  application.CreateForm(FrmSetup);
  application.Run();
  return 0;
}
