// The pool against glibc's malloc and free, with Google Benchmark (Linux). Times are per allocate+release pair.
#include <benchmark/benchmark.h>

#include <type_traits>

#include "bench/allocators.h"
#include "bench/pool_workloads.h"
#include "support/critical_section_lock.h"

namespace deskflip::bench {
namespace {

// One iteration is one lifoRound, so the items and ns_per_pair are counted in pairs: kLifoDepth
// (16) per iteration.
template <class Allocator>
void lifoSmallBlocks(benchmark::State& state) {
  Allocator allocator;
  for (auto _ : state) lifoRound(allocator);
  state.SetItemsProcessed(state.iterations() * kLifoDepth);
  // kIsRate divides the count by the elapsed time and kInvert turns that back into seconds per
  // pair. For example, 1000 iterations give 16000 pairs, and in 0.8 ms that is 5e-8 s, or 50 ns a
  // pair.
  state.counters["ns_per_pair"] = benchmark::Counter(static_cast<double>(state.iterations() * kLifoDepth),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Allocator>
void randomSizesThousandLive(benchmark::State& state) {
  // Static, so the 65536 steps are drawn once per allocator type and never inside the timed loop.
  static const RandomPlan plan;
  Allocator allocator;
  // The 1000 starting blocks are allocated here and released by churn's destructor after the loop.
  // Churn is declared after allocator, so it is destroyed first.
  RandomChurn<Allocator> churn(allocator, plan);
  for (auto _ : state) churn.step();
  // Only the pool has stats(), and the malloc instantiation never compiles this.
  if constexpr (std::is_same_v<Allocator, PoolAllocator>) {
    // How long the table that each request searches has grown.
    state.counters["free_entries"] = allocator.pool().stats().freeCount;
  }
  state.counters["ns_per_pair"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Allocator>
void searchWithFreeEntries(benchmark::State& state) {
  Allocator allocator;
  // state.range(0) is the hole count that holeCounts registered.
  HoleSearch<Allocator> search(allocator, static_cast<int>(state.range(0)));
  for (auto _ : state) search.step();
  state.counters["ns_per_pair"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the pool's lock alone costs one allocate+release pair: two holds of the critical section.
void poolLockOnly(benchmark::State& state) {
  support::CriticalSectionLock lock;
  lock.setSpinCount(300000);
  for (auto _ : state) {
    lock.enter();
    lock.leave();
    lock.enter();
    lock.leave();
  }
  state.counters["ns_per_pair"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One run per entry of kHoleCounts: nine runs, from 1 to 10000 holes.
void holeCounts(benchmark::internal::Benchmark* benchmark) {
  for (const int holes : kHoleCounts) benchmark->Arg(holes);
}

// These names are the ones pool_timing_win32 gives its figures, and Google Benchmark appends the
// hole count as "/N" just as that program does.
BENCHMARK(poolLockOnly)->Name("lock_two_holds/pool_lock");
BENCHMARK(lifoSmallBlocks<PoolAllocator>)->Name("lifo_small/pool");
BENCHMARK(lifoSmallBlocks<MallocAllocator>)->Name("lifo_small/malloc");
BENCHMARK(randomSizesThousandLive<PoolAllocator>)->Name("random_8_4096_live1000/pool");
BENCHMARK(randomSizesThousandLive<MallocAllocator>)->Name("random_8_4096_live1000/malloc");
BENCHMARK(searchWithFreeEntries<PoolAllocator>)->Name("search_free_entries/pool")->Apply(holeCounts);
BENCHMARK(searchWithFreeEntries<MallocAllocator>)->Name("search_free_entries/malloc")->Apply(holeCounts);

}  // namespace
}  // namespace deskflip::bench

BENCHMARK_MAIN();
