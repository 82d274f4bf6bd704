#include "win/windows/system_dll.h"

#include <string>

namespace win {
namespace {

// SetDefaultDllDirectories and LOAD_LIBRARY_SEARCH_SYSTEM32 came with
// Windows 8, and to Windows 7 with update KB2533623.
using SetDefaultDllDirectoriesCall = BOOL WINAPI(DWORD);
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

}  // namespace

void RestrictDllSearch() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesCall*>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefault != nullptr && setDefault(kSearchSystem32) != 0) return;
  SetDllDirectoryW(L"");
}

FARPROC SystemProcAddress(const wchar_t* dll, const char* name) {
  HMODULE module = LoadLibraryExW(dll, nullptr, kSearchSystem32);
  if (module == nullptr) {
    // Without the search flags: the DLL by its full path in the system
    // folder, and the DLLs it needs from its own folder first.
    std::wstring path(MAX_PATH, L'\0');
    const UINT length = GetSystemDirectoryW(path.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    path.resize(length);
    path += L'\\';
    path += dll;
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return module != nullptr ? GetProcAddress(module, name) : nullptr;
}

}  // namespace win
