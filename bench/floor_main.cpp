// bench_floor: the floor without a window (floor.cpp).
#include "floor.h"

int main(int argc, char** argv) { return bench::RunFloor(argc, argv, {}); }
