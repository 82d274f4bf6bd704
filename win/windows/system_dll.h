// Where the Windows programs take their DLLs from: Windows' system folder
// only, never the program's own folder (a copied disc, a Downloads folder,
// a network share where anyone may put a DLL beside setup.exe) nor the
// current one.
//
// The programs import at load time only DLLs that Windows keeps among its
// known DLLs, which it always takes from the system folder. Their first
// instruction is NaltepWindowProgramStart or NaltepConsoleProgramStart
// (startup.cpp), which calls RestrictDllSearch before the C runtime starts;
// any other DLL is loaded through SystemFunction.
#pragma once

#include "win/windows/api.h"

namespace win {

// From now on the process loads DLLs by name from the system folder only,
// and so do the DLLs of Windows that load others by name (uxtheme, dwmapi,
// version ...). Windows 7 without update KB2533623 lacks the call for that:
// there only the current folder is taken out of the search.
void RestrictDllSearch();

// The function `name` of the DLL `dll` ("MPR.DLL"), loaded from the system
// folder, by its full path where Windows cannot restrict the search; the
// DLL stays loaded. Null when either is missing.
FARPROC SystemProcAddress(const wchar_t* dll, const char* name);

// The same as a pointer to the function's type: SystemFunction<decltype(
// WNetGetConnectionW)>(L"MPR.DLL", "WNetGetConnectionW").
template <typename Function>
Function* SystemFunction(const wchar_t* dll, const char* name) {
  // Through a plain function pointer type, which any other converts to.
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(SystemProcAddress(dll, name)));
}

}  // namespace win
