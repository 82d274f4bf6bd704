// The naltep program's commands: pack, list and verify, their options and
// messages. main.cpp hands them the command line and the console.
//
// Exit status: 0 on success, 1 on a bad package or bad input, 2 on a usage
// error (main.cpp: 1 also when the standard output cannot be written).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace naltep {

// Where a command writes: its results and its messages.
struct Console {
  std::function<void(const std::string&)> out;  // standard output
  std::function<void(const std::string&)> err;  // standard error
  bool terminal = false;  // standard error is a terminal: progress is shown there
};

// Runs the command line `args` (without the program's name); returns the
// exit status.
int RunCommand(const std::vector<std::string>& args, const Console& console);

}  // namespace naltep
