// A resolved binding beside a direct call of the same function, over the substitute platform (Google Benchmark,
// Linux). The difference is what the binding machinery adds to each platform call; the pool's lock pays it four
// times per allocate+release pair. Times are per iteration: one call, or for lock_two_holds two holds (four calls).
#include <benchmark/benchmark.h>

#include "platform/substitute/critical_sections.h"
#include "platform/substitute/last_error.h"
#include "platform/substitute/text_copy.h"
#include "runtime/bindings.h"
#include "support/critical_section_lock.h"

namespace deskflip::bench {
namespace {

using runtime::Binding;
using runtime::callPlatformFunction;

// A critical section of the platform's own, for the direct and the bound calls alike.
class Section {
 public:
  Section() { substitute::InitializeCriticalSectionAndSpinCount(address(), 300000); }
  ~Section() { substitute::DeleteCriticalSection(address()); }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  Word address() { return reinterpret_cast<Word>(block_); }

 private:
  alignas(16) unsigned char block_[substitute::kCriticalSectionSize] = {};
};

void getLastErrorDirect(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(substitute::GetLastError());
}

void getLastErrorBound(benchmark::State& state) {
  callPlatformFunction<Binding::GetLastError>();  // resolved before timing
  for (auto _ : state) benchmark::DoNotOptimize(callPlatformFunction<Binding::GetLastError>());
}

void copyTextDirect(benchmark::State& state) {
  char buffer[4];
  for (auto _ : state) benchmark::DoNotOptimize(substitute::lstrcpynA(buffer, "ab", 4));
}

void copyTextBound(benchmark::State& state) {
  char buffer[4];
  for (auto _ : state) benchmark::DoNotOptimize(callPlatformFunction<Binding::lstrcpynA>(buffer, "ab", 4));
}

// Two holds of a critical section, as one allocate plus one release take them: the platform's functions called
// directly, the same through the bindings, and the pool's CriticalSectionLock.
void twoHoldsDirect(benchmark::State& state) {
  Section section;
  for (auto _ : state) {
    substitute::EnterCriticalSection(section.address());
    substitute::LeaveCriticalSection(section.address());
    substitute::EnterCriticalSection(section.address());
    substitute::LeaveCriticalSection(section.address());
  }
}

void twoHoldsBound(benchmark::State& state) {
  Section section;
  for (auto _ : state) {
    callPlatformFunction<Binding::EnterCriticalSection>(section.address());
    callPlatformFunction<Binding::LeaveCriticalSection>(section.address());
    callPlatformFunction<Binding::EnterCriticalSection>(section.address());
    callPlatformFunction<Binding::LeaveCriticalSection>(section.address());
  }
}

void twoHoldsPoolLock(benchmark::State& state) {
  support::CriticalSectionLock lock;
  lock.setSpinCount(300000);
  for (auto _ : state) {
    lock.enter();
    lock.leave();
    lock.enter();
    lock.leave();
  }
}

BENCHMARK(getLastErrorDirect)->Name("call_GetLastError/direct");
BENCHMARK(getLastErrorBound)->Name("call_GetLastError/bound");
BENCHMARK(copyTextDirect)->Name("call_lstrcpynA/direct");
BENCHMARK(copyTextBound)->Name("call_lstrcpynA/bound");
BENCHMARK(twoHoldsDirect)->Name("lock_two_holds/platform_direct");
BENCHMARK(twoHoldsBound)->Name("lock_two_holds/bound");
BENCHMARK(twoHoldsPoolLock)->Name("lock_two_holds/pool_lock");

}  // namespace
}  // namespace deskflip::bench

BENCHMARK_MAIN();
