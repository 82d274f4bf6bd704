// Running a command line from a test helper.
#pragma once

#include <cstdlib>
#include <string>

namespace testsupport {

// Runs a command line quietly; true when it succeeded.
inline bool RunQuietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// `text` as one word of a shell command line.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace testsupport
