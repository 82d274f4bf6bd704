// Writes the benchmark package of a size, as naltep_bench makes it, and
// beside it the files an installation of it leaves.
//
//   bench_package MEBIBYTES PACKAGE FILES_DIR
//
// FILES_DIR must exist. Exits 0 when both are written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "package_writer.h"
#include "shape.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long long mebibytes = argc == 4 ? std::strtoull(argv[1], &end, 10) : 0;
  if (argc != 4 || end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "usage: bench_package MEBIBYTES PACKAGE FILES_DIR\n");
    return 2;
  }
  if (!bench::WritePackage(bench::ShapeOfSize(mebibytes), argv[2], argv[3])) {
    std::fprintf(stderr, "bench_package: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
