// naltep: the publisher's tool that makes the distribution medium of the
// setup program, and checks packages and installations (cli.h).

#include <iostream>
#include <string>
#include <vector>

#include "tools/cli.h"

int main(int argc, char** argv) {
  return naltep::RunCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
