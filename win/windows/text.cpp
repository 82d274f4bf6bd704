/*
 * Converts whole strings between UTF-8 and UTF-16 by calling the system twice: first without a
 * buffer for the length, then to fill a string of that size.
 */
#include "win/windows/text.h"

#include "win/win.h"
#include "win/windows/api.h"

namespace win::internal {

std::optional<std::wstring> Wide(const std::string& text) {
  // The system call refuses a length of zero, which would turn empty text into an error.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  // MB_ERR_INVALID_CHARS lets a zero byte through, so it is looked for separately.
  const int length =
      text.find('\0') == std::string::npos
          ? MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0)
          : 0;
  if (length <= 0) {
    SetLastError(kErrorInvalidName);
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  // The explicit size keeps a terminator out of the count: L"é" gives 2.
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace win::internal
