// The free table's index against a scan of the whole table: the same position for every request, over long random
// traces of appends and removals made by the table's own rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/free_table_index.h"
#include "tests/support/linear_best_fit.h"

namespace deskflip::testing {
namespace {

using support::FreeTableIndex;

constexpr std::int64_t kLargestSize = std::numeric_limits<std::int32_t>::max();

// splitmix64: the same trace on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::int64_t below(std::int64_t bound) {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::int64_t>((z ^ (z >> 31)) % static_cast<std::uint64_t>(bound));
  }

 private:
  std::uint64_t state_;
};

// The sizes of a free table in table order and its index, changed together by the table's rules.
class IndexedTable {
 public:
  std::int32_t entries() const { return static_cast<std::int32_t>(sizes_.size()); }
  std::int32_t sizeAt(std::int32_t position) const { return sizes_[position - 1]; }

  void append(std::int32_t totalSize) {
    sizes_.push_back(totalSize);
    index_.append(totalSize);
  }
  // The last entry fills the gap.
  void remove(std::int32_t position) {
    sizes_[position - 1] = sizes_.back();
    sizes_.pop_back();
    index_.remove(position);
  }

  std::int32_t indexChoice(std::int32_t totalSize) const { return index_.bestFit(totalSize); }
  std::int32_t scanChoice(std::int32_t totalSize) const {
    return linearBestFit(entries(), totalSize, [this](std::int32_t position) { return sizeAt(position); });
  }

 private:
  std::vector<std::int32_t> sizes_;
  FreeTableIndex index_;
};

struct Trace {
  const char* name;
  std::int64_t smallestSize;
  std::int64_t sizeCount;    // sizes from smallestSize to smallestSize + sizeCount - 1
  std::int32_t mostEntries;  // the table fills up to this many entries and drains again, over and over
};

void PrintTo(const Trace& trace, std::ostream* out) { *out << trace.name; }

class SameChoiceAsTheScan : public ::testing::TestWithParam<Trace> {};

TEST_P(SameChoiceAsTheScan, OverALongRandomTrace) {
  const Trace& trace = GetParam();
  constexpr int kSteps = 100000;
  Random random(trace.smallestSize * 31 + trace.sizeCount * 7 + trace.mostEntries);
  IndexedTable table;
  const auto clampToSize = [](std::int64_t size) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 1, kLargestSize));
  };

  bool filling = true;
  for (int step = 0; step < kSteps; ++step) {
    const std::int32_t entries = table.entries();
    if (entries == 0) filling = true;
    if (entries >= trace.mostEntries) filling = false;
    if (entries == 0 || random.below(4) < (filling ? 3 : 1)) {
      table.append(static_cast<std::int32_t>(trace.smallestSize + random.below(trace.sizeCount)));
    } else {
      // Releases often take the entry just appended, the last one.
      table.remove(random.below(4) == 0 ? entries : static_cast<std::int32_t>(1 + random.below(entries)));
    }
    if (table.entries() == 0) continue;

    // Requests for an entry's exact size, just above it, anywhere in the range, and beyond every entry.
    const std::int64_t someSize = table.sizeAt(static_cast<std::int32_t>(1 + random.below(table.entries())));
    const std::int32_t requests[] = {
        clampToSize(someSize),
        clampToSize(someSize + 1),
        clampToSize(trace.smallestSize - 1 + random.below(trace.sizeCount + 2)),
        clampToSize(trace.smallestSize + trace.sizeCount),
    };
    for (const std::int32_t request : requests) {
      ASSERT_EQ(table.indexChoice(request), table.scanChoice(request))
          << "step " << step << ", request " << request << ", " << table.entries() << " entries";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Traces, SameChoiceAsTheScan,
    ::testing::Values(Trace{"OneSize", 64, 1, 1500},         // only the table order decides
                      Trace{"FewSizes", 14, 6, 1500},        // long runs of equals, entries move between sizes
                      Trace{"ManySizes", 14, 200000, 1500},  // nearly every size its own
                      Trace{"SmallTable", 14, 24, 4},        // sizes come and go: emptied sizes are reused
                      Trace{"LargestSizes", kLargestSize - 3, 4, 300}),  // up to the largest size there is
    [](const ::testing::TestParamInfo<Trace>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace deskflip::testing
