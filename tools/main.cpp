// naltep: the publisher's tool that makes the distribution medium of the
// setup program, and checks packages and installations (cli.h).

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/cli.h"
#include "tools/platform.h"

int main(int argc, char** argv) {
  using naltep::platform::Write;
  const naltep::Console console{[](const std::string& text) { Write(stdout, text); },
                                [](const std::string& text) { Write(stderr, text); },
                                naltep::platform::IsTerminal(stderr)};
  const int status = naltep::RunCommand(naltep::platform::Arguments(argc, argv), console);
  // What could not be written to standard output (a full disk, a closed
  // pipe) is a failure, as for any tool.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    Write(stderr,
          "naltep: cannot write the standard output: " + std::string(std::strerror(errno)) + "\n");
    return status == 0 ? 1 : status;
  }
  return status;
}
