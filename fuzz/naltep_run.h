// What the fuzz targets of the publisher's tool share: a naltep command run
// in the process, with what it prints kept, and the numbers that naltep list
// gives the program file's parts.
#pragma once

#include <string>
#include <vector>

#include "fuzz/package_bytes.h"
#include "tools/cli.h"

namespace fuzz {

// naltep list numbers the entries from 1: the parts "dat1" to "dat7".
inline constexpr int kFirstPartNumber = kFirstPartIndex + 1;
inline constexpr int kLastPartNumber = kFirstPartNumber + kPartCount - 1;

struct Run {
  int status;
  std::string out;
  std::string err;
};

// Runs naltep with `args` (without the program's name), as its main does.
inline Run Naltep(const std::vector<std::string>& args) {
  Run run{};
  const naltep::Console console{[&run](const std::string& text) { run.out += text; },
                                [&run](const std::string& text) { run.err += text; }};
  run.status = naltep::RunCommand(args, console);
  return run;
}

}  // namespace fuzz
