// The Windows API for every file of ours that calls it: include this header,
// never <windows.h> itself, and put it with our own headers in any order.
//
// <windows.h> names many functions after the character set by macros
// (CreateFile is CreateFileW) and defines RGB as a macro; those macros
// would rename our own functions of the same names (win::CreateFile,
// TApplication::MessageBox, vcl::RGB ...) wherever they are seen after it.
// So they are undone here: code of ours calls the wide functions by their
// full names (CreateFileW) and makes colours with vcl::RGB.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef RGB
#undef MessageBox
#undef CreateFile
#undef DeleteFile
#undef CreateDirectory
#undef SetCurrentDirectory
#undef GetCurrentDirectory
#undef GetModuleFileName

// INVALID_HANDLE_VALUE by a name of its own: inside namespace win, HANDLE
// names our handle type, not the system's.
inline const ::HANDLE kNativeInvalidHandle = INVALID_HANDLE_VALUE;
