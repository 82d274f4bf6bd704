// naltep: the publisher's tool that makes the distribution medium of the
// setup program, and checks packages and installations (cli.h).

#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli.h"

int main(int argc, char** argv) {
  const naltep::Console console{[](const std::string& text) { std::fputs(text.c_str(), stdout); },
                                [](const std::string& text) { std::fputs(text.c_str(), stderr); }};
  return naltep::RunCommand(std::vector<std::string>(argv + 1, argv + argc), console);
}
