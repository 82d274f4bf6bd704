// The naltep program's commands: pack, list and verify, their options and
// messages. main.cpp hands them the command line and the console.
//
// Exit status: 0 on success, 1 on a bad package or bad input, 2 on a usage
// error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace naltep {

// Runs the command line `args` (without the program's name), writing results
// to `out` and messages to `err`; returns the exit status.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace naltep
