// The floor's installation (floor.cpp), shown by nothing (floor_main.cpp)
// or by the setup program's gauge (floor_gauge.cpp).
#pragma once

#include <functional>

namespace bench {

// Installs as the command line says (floor.cpp) and calls `progress`, when
// given, where the setup program moves its gauge, with the new percentage.
// Returns the exit code.
int RunFloor(int argc, char** argv, const std::function<void(int percent)>& progress);

}  // namespace bench
