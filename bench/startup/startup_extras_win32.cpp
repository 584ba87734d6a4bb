// The steps deskflip takes at start-up beyond the same-UI baseline, each timed on its own under Wine, many times
// over: their costs are far below what a whole-process timing on a shared machine can resolve.
//
//   startup_extras [REPEATS]
//
//   binding      resolving one binding as its first call does (runtime::resolveNativeTarget: LoadLibraryExA from
//                the system folder, GetProcAddress); deskflip resolves 9 before its window shows
//   running mark CreateMutexA and GetLastError, the program's one-instance check (CloseHandle to repeat it)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/startup/startup_report.h"
#include "runtime/native_target.h"

namespace {

constexpr int kBindingsAtStartup = 9;

template <class Step>
double microsecondsPerStep(int repeats, Step step) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> samples;
  for (int i = 0; i < repeats; ++i) {
    QueryPerformanceCounter(&start);
    step();
    QueryPerformanceCounter(&end);
    samples.push_back(1e6 * static_cast<double>(end.QuadPart - start.QuadPart) /
                      static_cast<double>(frequency.QuadPart));
  }
  return startup_timing::median(samples);
}

void print(const char* name, double microseconds, int timesAtStartup) {
  std::printf("%-14s %9.1f us median, x %d at start-up = %7.1f us\n", name, microseconds, timesAtStartup,
              microseconds * timesAtStartup);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (repeats <= 0) return 2;

  volatile bool found = true;
  const double binding = microsecondsPerStep(repeats, [&] {
    found = found && deskflip::runtime::resolveNativeTarget("Kernel32.dll", "GetSystemInfo") != nullptr;
  });
  const double runningMark = microsecondsPerStep(repeats, [] {
    HANDLE mark = CreateMutexA(nullptr, FALSE, "Local\\startup_extras.running");
    GetLastError();
    CloseHandle(mark);
  });

  std::printf("startup extras: %d repeats each\n", repeats);
  print("binding", binding, kBindingsAtStartup);
  print("running mark", runningMark, 1);
  return found ? 0 : 1;
}
