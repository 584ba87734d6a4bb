// A resolved binding beside a direct call of the same export, timed with QueryPerformanceCounter under Wine (there
// is no Google Benchmark for the MinGW targets). Direct and bound take turns, seven rounds of 0.1 s each, and each
// keeps its best round: nanoseconds per call, or for lock_two_holds per two holds (four calls).
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "runtime/bindings.h"
#include "support/critical_section_lock.h"

namespace deskflip::bench {
namespace {

using runtime::Binding;
using runtime::callPlatformFunction;

constexpr int kRounds = 7;
constexpr double kRoundSeconds = 0.1;
constexpr int kBatch = 4096;

double seconds(LONGLONG ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

// Nanoseconds per step in one round.
template <class Step>
double round(Step& step) {
  LARGE_INTEGER start, now;
  long long steps = 0;
  QueryPerformanceCounter(&start);
  do {
    for (int i = 0; i < kBatch; ++i) step();
    steps += kBatch;
    QueryPerformanceCounter(&now);
  } while (seconds(now.QuadPart - start.QuadPart) < kRoundSeconds);
  return seconds(now.QuadPart - start.QuadPart) * 1e9 / static_cast<double>(steps);
}

template <class Direct, class Bound>
void row(const char* name, Direct direct, Bound bound) {
  for (int i = 0; i < kBatch; ++i) {
    direct();
    bound();
  }
  double bestDirect = 1e300;
  double bestBound = 1e300;
  for (int r = 0; r < kRounds; ++r) {
    bestDirect = std::min(bestDirect, round(direct));
    bestBound = std::min(bestBound, round(bound));
  }
  std::printf("%-24s %10.2f %10.2f %10.2f\n", name, bestDirect, bestBound, bestBound - bestDirect);
  std::fflush(stdout);
}

volatile DWORD sinkError;
char* volatile sinkText;

}  // namespace
}  // namespace deskflip::bench

int main() {
  using namespace deskflip;
  using namespace deskflip::bench;
  std::printf("%d-bit build; ns per call, best of %d rounds\n", static_cast<int>(sizeof(void*) * 8), kRounds);
  std::printf("%-24s %10s %10s %10s\n", "call", "direct", "bound", "bound-direct");

  row(
      "GetLastError", [] { sinkError = GetLastError(); },
      [] { sinkError = static_cast<DWORD>(callPlatformFunction<Binding::GetLastError>()); });

  static char buffer[4];
  row(
      "lstrcpynA", [] { sinkText = lstrcpynA(buffer, "ab", 4); },
      [] { sinkText = reinterpret_cast<char*>(callPlatformFunction<Binding::lstrcpynA>(buffer, "ab", 4)); });

  static CRITICAL_SECTION section;
  InitializeCriticalSectionAndSpinCount(&section, 300000);
  const Word address = reinterpret_cast<Word>(&section);
  row(
      "lock_two_holds",
      [] {
        EnterCriticalSection(&section);
        LeaveCriticalSection(&section);
        EnterCriticalSection(&section);
        LeaveCriticalSection(&section);
      },
      [address] {
        callPlatformFunction<Binding::EnterCriticalSection>(address);
        callPlatformFunction<Binding::LeaveCriticalSection>(address);
        callPlatformFunction<Binding::EnterCriticalSection>(address);
        callPlatformFunction<Binding::LeaveCriticalSection>(address);
      });

  // The pool's own lock object, beside the platform's pair above.
  static support::CriticalSectionLock lock;
  lock.setSpinCount(300000);
  row(
      "lock_two_holds/pool_lock",
      [] {
        EnterCriticalSection(&section);
        LeaveCriticalSection(&section);
        EnterCriticalSection(&section);
        LeaveCriticalSection(&section);
      },
      [] {
        lock.enter();
        lock.leave();
        lock.enter();
        lock.leave();
      });
  DeleteCriticalSection(&section);
  return 0;
}
