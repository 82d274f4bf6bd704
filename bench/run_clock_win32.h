// The time and the CPU time of a run inside a Windows benchmark program,
// printed as "run_ns <nanoseconds>" and "run_cpu_ns <nanoseconds>" (user
// and kernel time of the process over the run), so that the driver
// compares a run with a run, and a whole process with a whole process.
#pragma once

#include <cstdio>

#include "win/windows/api.h"

namespace bench {

class RunClock {
 public:
  RunClock() {
    QueryPerformanceCounter(&start_);
    startCpu_ = CpuNs();
  }

  // Prints the two figures of the run since the clock was made.
  void Print() const {
    LARGE_INTEGER end;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    const long long cpu = CpuNs() - startCpu_;
    std::printf("run_ns %lld\nrun_cpu_ns %lld\n",
                static_cast<long long>(static_cast<double>(end.QuadPart - start_.QuadPart) * 1e9 /
                                       static_cast<double>(frequency.QuadPart)),
                cpu);
  }

 private:
  // User and kernel time of the process so far; FILETIME counts 100 ns.
  static long long CpuNs() {
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ns = [](const FILETIME& time) {
      return static_cast<long long>(static_cast<ULONGLONG>(time.dwHighDateTime) << 32 |
                                    time.dwLowDateTime) *
             100;
    };
    return ns(kernel) + ns(user);
  }

  LARGE_INTEGER start_;
  long long startCpu_;
};

}  // namespace bench
