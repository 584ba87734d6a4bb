// The pool against the process heap (HeapAlloc/HeapFree, serialised), a private heap without serialisation and
// the C library's malloc, timed with QueryPerformanceCounter: there is no Google Benchmark for the MinGW targets.
// Each figure is the best of three runs of at least 0.3 s, in nanoseconds per allocate+release pair.
//
//   pool_timing.exe            a table
//   pool_timing.exe --json     the same figures as JSON in Google Benchmark's layout, for tools/plot-pool-timings.py
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/allocators.h"
#include "bench/pool_workloads.h"
#include "support/critical_section_lock.h"

#include <windows.h>

namespace deskflip::bench {
namespace {

constexpr int kRuns = 3;
constexpr double kRunSeconds = 0.3;
constexpr int kBatch = 1024;

template <class Step>
double nanosecondsPerPair(Step&& step, int pairsPerStep) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  for (int i = 0; i < kBatch; ++i) step();
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    LARGE_INTEGER start, now;
    long long steps = 0;
    QueryPerformanceCounter(&start);
    do {
      for (int i = 0; i < kBatch; ++i) step();
      steps += kBatch;
      QueryPerformanceCounter(&now);
    } while (static_cast<double>(now.QuadPart - start.QuadPart) <
             kRunSeconds * static_cast<double>(frequency.QuadPart));
    const double seconds = static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    best = std::min(best, seconds * 1e9 / static_cast<double>(steps * pairsPerStep));
  }
  return best;
}

template <class Allocator>
double lifo() {
  Allocator allocator;
  return nanosecondsPerPair([&] { lifoRound(allocator); }, kLifoDepth);
}

template <class Allocator>
double random(const RandomPlan& plan) {
  Allocator allocator;
  RandomChurn<Allocator> churn(allocator, plan);
  return nanosecondsPerPair([&] { churn.step(); }, 1);
}

template <class Allocator>
double search(int holes) {
  Allocator allocator;
  HoleSearch<Allocator> hunt(allocator, holes);
  return nanosecondsPerPair([&] { hunt.step(); }, 1);
}

// What the pool's lock alone costs one allocate+release pair: two holds of the critical section.
double lockOnly() {
  support::CriticalSectionLock lock;
  lock.setSpinCount(300000);
  return nanosecondsPerPair(
      [&] {
        lock.enter();
        lock.leave();
        lock.enter();
        lock.leave();
      },
      1);
}

struct Figure {
  std::string name;  // workload/allocator[/free entries], as the Linux benchmark names them
  double nanoseconds;
};

// One workload on every allocator, the pool first. `measure` gets the allocator's type as a std::type_identity.
template <class Measure>
void measureAll(std::vector<Figure>& figures, const char* workload, const char* argument, Measure&& measure) {
  const auto add = [&](const char* allocator, double nanoseconds) {
    std::string name = std::string(workload) + "/" + allocator;
    if (argument != nullptr) name += std::string("/") + argument;
    figures.push_back({name, nanoseconds});
  };
  add("pool", measure(std::type_identity<PoolAllocator>{}));
  add("process_heap", measure(std::type_identity<ProcessHeapAllocator>{}));
  add("private_heap", measure(std::type_identity<PrivateHeapAllocator>{}));
  add("malloc", measure(std::type_identity<MallocAllocator>{}));
}

double figure(const std::vector<Figure>& figures, const std::string& name) {
  for (const Figure& each : figures) {
    if (each.name == name) return each.nanoseconds;
  }
  return 0;
}

void printTable(const std::vector<Figure>& figures, const std::vector<std::string>& rows) {
  std::printf("%d-bit build; ns per allocate+release pair (best of %d runs)\n", static_cast<int>(sizeof(void*) * 8),
              kRuns);
  std::printf("%-28s %9s %9s %9s %9s %9s %9s %9s\n", "workload", "pool", "process", "private", "malloc", "/process",
              "/private", "/malloc");
  std::printf("%-28s %9.1f\n", "lock_two_holds (pool lock)", figure(figures, "lock_two_holds/pool_lock"));
  for (const std::string& row : rows) {
    const auto part = [&](const char* allocator) {
      const std::size_t slash = row.find('/');
      return slash == std::string::npos ? row + "/" + allocator
                                        : row.substr(0, slash) + "/" + allocator + row.substr(slash);
    };
    const double pool = figure(figures, part("pool"));
    const double process = figure(figures, part("process_heap"));
    const double own = figure(figures, part("private_heap"));
    const double crt = figure(figures, part("malloc"));
    std::printf("%-28s %9.1f %9.1f %9.1f %9.1f %9.2f %9.2f %9.2f\n", row.c_str(), pool, process, own, crt,
                pool / process, pool / own, pool / crt);
  }
}

// ns_per_pair holds seconds per pair, as Google Benchmark writes its inverted rate counters.
void printJson(const std::vector<Figure>& figures) {
  std::printf("{\n  \"context\": {\"program\": \"pool_timing\", \"bits\": %d, \"statistic\": \"best of %d runs\"},\n",
              static_cast<int>(sizeof(void*) * 8), kRuns);
  std::printf("  \"benchmarks\": [\n");
  for (std::size_t i = 0; i < figures.size(); ++i) {
    std::printf("    {\"name\": \"%s\", \"ns_per_pair\": %.6e}%s\n", figures[i].name.c_str(),
                figures[i].nanoseconds * 1e-9, i + 1 < figures.size() ? "," : "");
  }
  std::printf("  ]\n}\n");
}

}  // namespace
}  // namespace deskflip::bench

int main(int argc, char** argv) {
  using namespace deskflip::bench;
  const bool json = argc > 1 && std::strcmp(argv[1], "--json") == 0;
  std::vector<Figure> figures;
  std::vector<std::string> rows;
  figures.push_back({"lock_two_holds/pool_lock", lockOnly()});
  measureAll(figures, "lifo_small", nullptr, [](auto kind) { return lifo<typename decltype(kind)::type>(); });
  rows.push_back("lifo_small");
  static const RandomPlan plan;
  measureAll(figures, "random_8_4096_live1000", nullptr,
             [](auto kind) { return random<typename decltype(kind)::type>(plan); });
  rows.push_back("random_8_4096_live1000");
  for (const int holes : kHoleCounts) {
    const std::string count = std::to_string(holes);
    measureAll(figures, "search_free_entries", count.c_str(),
               [holes](auto kind) { return search<typename decltype(kind)::type>(holes); });
    rows.push_back("search_free_entries/" + count);
  }
  if (json) {
    printJson(figures);
  } else {
    printTable(figures, rows);
  }
  return 0;
}
