// UTF-8 inside the program, UTF-16 in the calls: the conversions at the edge
// of the Windows implementation. Only the Windows implementations (win/windows/,
// tools/windows/, the widget set in vcl/win32/) include this.
#pragma once

#include <optional>
#include <string>

namespace win::internal {

// Nothing when `text` is no valid UTF-8 or holds a zero byte; then the last
// error is 123, as Windows says of a name it cannot take.
std::optional<std::wstring> Wide(const std::string& text);

// Unpaired surrogates become U+FFFD.
std::string Utf8(const std::wstring& text);

}  // namespace win::internal
