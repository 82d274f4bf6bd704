// The first instructions of the Windows programs, their entry points
// (linked with -e): the DLL search is restricted to the system folder
// (system_dll.h) before the C runtime, static constructors or any DLL of
// the program's can load another DLL; then the C runtime of mingw-w64
// starts the program as it would have by itself.
#include "win/windows/system_dll.h"

extern "C" {

// mingw-w64's entry points of a window program and of a console program.
int WinMainCRTStartup();
int mainCRTStartup();

// The system calls an entry point with the stack as it comes.
__attribute__((force_align_arg_pointer)) int NaltepWindowProgramStart() {
  win::RestrictDllSearch();
  return WinMainCRTStartup();
}

__attribute__((force_align_arg_pointer)) int NaltepConsoleProgramStart() {
  win::RestrictDllSearch();
  return mainCRTStartup();
}

}  // extern "C"
