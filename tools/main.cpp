// naltep: the publisher's tool that makes the distribution medium of the
// setup program, and checks packages and installations (cli.h).

#include <cstdio>
#include <string>

#include "tools/cli.h"
#include "tools/platform.h"

int main(int argc, char** argv) {
  using naltep::platform::Write;
  const naltep::Console console{[](const std::string& text) { Write(stdout, text); },
                                [](const std::string& text) { Write(stderr, text); }};
  return naltep::RunCommand(naltep::platform::Arguments(argc, argv), console);
}
