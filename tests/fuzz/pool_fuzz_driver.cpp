/*
 * Drives a support::MemoryPool from a stream of bytes: each byte picks an operation, and further
 * bytes pick its arguments. The driver keeps its own model of the pool (live blocks with their
 * fill, recently released addresses, region size, whether init succeeded), checks every answer
 * against it, and aborts at the first disagreement. Heap failures are injected through a
 * PlatformCalls watch on HeapCreate, HeapAlloc and HeapReAlloc, and a refused operation is
 * accepted only when a fault fired during it. run always ends with finish, which releases
 * everything and checks that each region is whole again.
 */
#include "tests/fuzz/pool_fuzz_driver.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "runtime/bindings.h"
#include "support/free_table.h"
#include "support/memory_pool.h"
#include "support/pool_format.h"
#include "tests/support/linear_best_fit.h"
#include "tests/common/platform_calls.h"
#include "tests/support/pool_checker.h"

namespace deskflip::testing {
namespace {

using runtime::Binding;

// Indexed by faultBinding_ (0 to 2, set by planFaults); the fail hook fires only when the
// intercepted binding equals the chosen entry.
constexpr Binding kFaultable[] = {Binding::HeapCreate, Binding::HeapAlloc, Binding::HeapReAlloc};
// Bounds that keep one run's memory and time small: live blocks, and the pool's bytes before it is reset.
constexpr std::size_t kMostLiveBlocks = 4000;
// Checked every sixteenth allocation against regions times region size plus 2; with 65536-byte
// regions, 768 regions already exceed it and the pool is reset.
constexpr std::uint64_t kMostPoolBytes = 48u << 20;
// How many released addresses doWrongRelease can pick from; once it is full, the oldest is dropped
// before a new one is added.
constexpr std::size_t kReleasedKept = 64;
// An init byte below 200 picks one of these by kind % 10; for example, byte 13 gives 28.
constexpr std::int32_t kRegionSizes[] = {14, 15, 27, 28, 100, 256, 1000, 4096, 20000, 65536};

// A live block's fill: never a tag value, so no run of a block's own bytes can pass for a block's marks.
std::uint8_t patternFor(std::uint8_t counter) { return static_cast<std::uint8_t>(0x10 + counter % 0xE0); }

}  // namespace

// Low byte first; next32 joins two 16-bit values the same way.
std::uint32_t ByteSource::next16() { return next() | (std::uint32_t{next()} << 8); }
std::uint32_t ByteSource::next32() { return next16() | (next16() << 16); }

// Hands out the eight bytes of each 64-bit splitmix64 output low byte first, and computes a new
// output only once all eight are used.
std::uint8_t SeededSource::next() {
  if (left_ == 0) {
    // splitmix64
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    buffer_ = z ^ (z >> 31);
    left_ = 8;
  }
  const auto byte = static_cast<std::uint8_t>(buffer_);
  buffer_ >>= 8;
  --left_;
  return byte;
}

PoolFuzzDriver::PoolFuzzDriver()
    : pool_(std::make_unique<support::MemoryPool>()),
      otherPool_(std::make_unique<support::MemoryPool>()),
      heapCalls_(std::make_unique<PlatformCalls>(
          std::initializer_list<Binding>{Binding::HeapCreate, Binding::HeapAlloc, Binding::HeapReAlloc})) {
  // Intercepted calls are not logged, so a long run keeps no growing record; the watch is there
  // only for the fail hook.
  heapCalls_->recording = false;
  // A fault fires only on the chosen binding, after faultSkip_ matching calls have passed. For
  // example, skip 1 and left 2 on HeapAlloc let the next HeapAlloc through and fail the two after
  // it. Each fired fault advances faultsFired_, which faultFiredSince compares before and after a
  // pool call.
  heapCalls_->fail = [this](Binding binding) {
    if (faultsLeft_ == 0 || kFaultable[faultBinding_] != binding) return false;
    if (faultSkip_ > 0) {
      --faultSkip_;
      return false;
    }
    --faultsLeft_;
    ++faultsFired_;
    ++counts_.heapFailures;
    return true;
  };
  // The second pool and its 40-byte block let doWrongRelease check that a bad address given to
  // pool_ leaves another pool's block alone.
  if (otherPool_->init(1000) != 1 || (otherBlock_ = otherPool_->allocate(40)) == 0) fail("second pool unusable");
}

PoolFuzzDriver::~PoolFuzzDriver() = default;

// Steps until the source is used up or maxOperations steps are done (0 means no limit), walking
// the heap every checkEvery steps when that is nonzero.
FuzzCounts PoolFuzzDriver::run(ByteSource& source, const FuzzOptions& options) {
  while (!source.exhausted() && (options.maxOperations == 0 || operations_ < options.maxOperations)) {
    step(source);
    ++operations_;
    if (options.checkEvery != 0 && operations_ % options.checkEvery == 0) checkHeap("periodic check");
  }
  finish();
  counts_.operations = operations_;
  return counts_;
}

void PoolFuzzDriver::step(ByteSource& source) {
  const std::uint8_t operation = source.next();
  // Before a successful init, three bytes in four go to init. A byte divisible by 4 still reaches
  // the switch (0 init, 4 and 8 allocate, 12 to 20 release, 24 size, 28 faults) and so tests the
  // uninitialised pool.
  if (!initialized_ && operation % 4 != 0) return doInit(source);
  switch (operation % 32) {
    case 0:
      return doInit(source);
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      return doAllocate(source, false);
    case 9:
    case 10:
    case 11:
      return doAllocate(source, true);
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
      return doRelease(source);
    case 21:
    case 22:
      return doWrongRelease(source);
    case 23:
    case 24:
      return doBlockSize(source);
    // Rare enough that tables grow past their first 1000 entries between resets.
    case 25:
      // Of the bytes with remainder 25, only 25 itself can reset, and then only when the next byte
      // is below 4; every other case reads stats.
      return operation == 25 && source.next() < 4 ? doReset() : doStats();
    case 26:
      return doStats();
    case 27:
      return doCopy(source);
    case 28:
      return planFaults(source);
    case 29:
      return checkHeap("requested check");
    case 30:
      // Once 2500 blocks are live, one call in eight releases half of them; otherwise this is an
      // ordinary allocation.
      return live_.size() >= 2500 && source.next() < 32 ? releaseEveryOther() : doAllocate(source, false);
    default:
      return doAllocate(source, false);
  }
}

// Spreads sizes over -1 to 3, under 64, under 2048, and 10 to 41 bytes below the region size. Any
// other kind gives under 70000, or with its top bit set any 32-bit value, negatives included.
std::int32_t PoolFuzzDriver::chooseSize(ByteSource& source) {
  const std::uint8_t kind = source.next();
  switch (kind % 8) {
    case 0:
      return static_cast<std::int32_t>(source.next() % 5) - 1;  // -1 to 3
    case 1:
    case 2:
    case 3:
      return static_cast<std::int32_t>(source.next() % 64);
    case 4:
    case 5:
      return static_cast<std::int32_t>(source.next16() % 2048);
    case 6:
      // With 1000-byte regions this gives 959 to 990; before init, when regionSize_ is 0, it gives
      // -41 to -10.
      return regionSize_ - 10 - static_cast<std::int32_t>(source.next() % 32);  // near a whole region
    default: {
      const std::uint32_t raw = source.next32();
      return kind & 0x80 ? static_cast<std::int32_t>(raw) : static_cast<std::int32_t>(raw % 70000);
    }
  }
}

// A second init, or a size that is neither 0 nor at least kSmallestBlock, must return 0. A valid
// first init may fail only when a heap fault fired, and must then leave the pool uninitialised.
void PoolFuzzDriver::doInit(ByteSource& source) {
  const std::uint8_t kind = source.next();
  std::int32_t size;
  if (kind < 200) {
    size = kRegionSizes[kind % std::size(kRegionSizes)];
  } else if (kind < 250) {
    size = 14 + static_cast<std::int32_t>(source.next16() % 30000);
  } else {
    size = static_cast<std::int32_t>(source.next() % 16) - 2;  // -2 to 13: refused; 0: the 2 MiB default
  }
  const std::uint64_t faults = faultsFired_;
  const std::int32_t result = pool_->init(size);
  const bool valid = size == 0 || size >= support::kSmallestBlock;
  if (initialized_ || !valid) {
    if (result != 0)
      fail("init(%d) returned %d on a pool that %s", size, result, initialized_ ? "is initialised" : "must refuse it");
    return;
  }
  if (result == 0) {
    if (!faultFiredSince(faults)) fail("init(%d) failed without a heap failure", size);
    if (pool_->stats().initialized != 0) fail("failed init left the pool initialised");
    return;
  }
  initialized_ = true;
  // Size 0 asks for the default, so the model records kDefaultRegionSize instead.
  regionSize_ = size == 0 ? support::kDefaultRegionSize : size;
}

// Before calling allocate, predicts whether the request fits a region and which free block a full
// linear best-fit scan would pick. A success must land on that block, or, when the scan finds
// none, at the start of the newest region.
void PoolFuzzDriver::doAllocate(ByteSource& source, bool zero) {
  if (live_.size() >= kMostLiveBlocks) return doRelease(source);
  const std::int32_t size = chooseSize(source);
  // A negative size counts as fitting, because the pool raises it to kSmallestUserSize just as
  // userSize does here.
  const bool fits = initialized_ && size <= regionSize_ - support::kBlockOverhead;
  const std::int32_t userSize = std::max(size, support::kSmallestUserSize);
  const Word scanChoice = fits ? bestFitByScan(userSize + support::kBlockOverhead) : 0;
  const std::uint64_t faults = faultsFired_;
  const Word user = pool_->allocate(size, zero);
  if (user == 0) {
    if (fits && !faultFiredSince(faults)) fail("allocate(%d) failed in a pool of %d-byte regions", size, regionSize_);
    return;
  }
  if (!fits) fail("allocate(%d) succeeded in a pool of %d-byte regions", size, regionSize_);
  // The block that a scan of the whole table chooses, or else the start of a new region.
  const Word expected = scanChoice != 0 ? scanChoice : pool_->stats().regions.back();
  // The user pointer lies kUserOffset past its block's start, so subtracting that offset compares
  // block addresses.
  if (user - support::kUserOffset != expected) {
    fail("allocate(%d) took the block at offset %ld from the one a scan of the table chooses (%s)", size,
         static_cast<long>(user - support::kUserOffset - expected), scanChoice != 0 ? "a free block" : "a new region");
  }
  if (pool_->blockSize(user) != userSize) fail("blockSize %d after allocate(%d)", pool_->blockSize(user), size);
  if (!liveAddresses_.insert(user).second) fail("allocate(%d) returned a live block", size);
  unsigned char* bytes = support::bytesAt(user);
  if (zero) {
    for (std::int32_t i = 0; i < userSize; ++i) {
      if (bytes[i] != 0) fail("allocate(%d, zero) left byte %d at %u", size, i, unsigned{bytes[i]});
    }
  }
  // Consecutive allocations get different fills, so a write that runs from one block into the next
  // shows up in verifyBlock.
  const std::uint8_t pattern = patternFor(nextPattern_++);
  std::fill(bytes, bytes + userSize, pattern);
  live_.push_back({user, userSize, pattern});
  counts_.peakLiveBlocks = std::max(counts_.peakLiveBlocks, static_cast<std::uint64_t>(live_.size()));
  // An address handed out again is no longer a released block, so doWrongRelease must not choose
  // it from released_.
  released_.erase(std::remove(released_.begin(), released_.end(), user), released_.end());
  if (operations_ % 16 == 0) {
    const support::PoolStats stats = pool_->stats();
    counts_.peakFreeEntries = std::max(counts_.peakFreeEntries, static_cast<std::uint64_t>(stats.freeCount));
    // The bound counts region size plus 2 bytes per region; above it the whole pool is reset.
    if (stats.regions.size() * static_cast<std::uint64_t>(regionSize_ + 2) > kMostPoolBytes) doReset();
  }
}

// Free-table entries are numbered from 1, and linearBestFit returns 0 when no entry is large
// enough, which here means "no free block".
Word PoolFuzzDriver::bestFitByScan(std::int32_t totalSize) {
  const support::PoolStats stats = pool_->stats();
  const std::int32_t position = linearBestFit(
      stats.freeCount, totalSize, [&stats](std::int32_t k) { return support::entrySize(stats.freeTable, k); });
  return position == 0 ? 0 : support::readFreeEntry(stats.freeTable, position).address;
}

void PoolFuzzDriver::verifyBlock(const LiveBlock& block, const char* when) {
  const unsigned char* bytes = support::bytesAt(block.user);
  for (std::int32_t i = 0; i < block.size; ++i) {
    if (bytes[i] != block.pattern)
      fail("%s: byte %d of a %d-byte block reads %u, not %u", when, i, block.size, unsigned{bytes[i]},
           unsigned{block.pattern});
  }
  const std::int32_t size = pool_->blockSize(block.user);
  if (size != block.size) fail("%s: blockSize %d of a %d-byte block", when, size, block.size);
}

// Returns false when the block is still allocated after release. This is accepted only if a heap
// fault fired meanwhile, and the model then keeps the block live.
bool PoolFuzzDriver::releaseBlock(const LiveBlock& block) {
  verifyBlock(block, "before release");
  const std::uint64_t faults = faultsFired_;
  pool_->release(block.user);
  if (pool_->blockSize(block.user) != 0) {
    // Only a table that could not grow keeps a released block allocated.
    if (!faultFiredSince(faults)) fail("released %d-byte block still allocated", block.size);
    return false;
  }
  liveAddresses_.erase(block.user);
  if (released_.size() == kReleasedKept) released_.erase(released_.begin());
  released_.push_back(block.user);
  return true;
}

// Removes the block by moving the last one into its place, because the order of live_ only matters
// to releaseEveryOther, which sorts it first.
void PoolFuzzDriver::releaseLive(std::size_t index) {
  if (!releaseBlock(live_[index])) return;
  live_[index] = live_.back();
  live_.pop_back();
}

// Every other live block by address: many free blocks between used ones that cannot merge, so that the free table
// grows past its first step.
void PoolFuzzDriver::releaseEveryOther() {
  // Sorted by address, odd indices stay, so each released block has a kept block between it and
  // the next released one.
  std::sort(live_.begin(), live_.end(), [](const LiveBlock& a, const LiveBlock& b) { return a.user < b.user; });
  std::vector<LiveBlock> kept;
  for (std::size_t i = 0; i < live_.size(); ++i) {
    if (i % 2 == 1 || !releaseBlock(live_[i])) kept.push_back(live_[i]);
  }
  live_ = std::move(kept);
}

void PoolFuzzDriver::doRelease(ByteSource& source) {
  // With nothing to release, the byte is spent on an allocation instead.
  if (live_.empty()) return doAllocate(source, false);
  releaseLive(source.next16() % live_.size());
}

// Builds an address that is not a live block's start: a tiny value, a recently released block, an
// interior byte of a live block, the other pool's block, or a spot near a region's start or end.
// The pool must report size 0 for it, and releasing it must leave the other pool's block at 40
// bytes.
void PoolFuzzDriver::doWrongRelease(ByteSource& source) {
  Word address = 0;
  const std::uint8_t kind = source.next();
  switch (kind % 5) {
    case 0:
      address = source.next() % 8;
      break;
    case 1:
      address = released_.empty() ? 0 : released_[source.next() % released_.size()];
      break;
    case 2:
      if (!live_.empty()) {
        const LiveBlock& block = live_[source.next16() % live_.size()];
        // The offset is 1 to size-1 past the block's start, so it is never the start itself.
        address = block.user + 1 + source.next16() % static_cast<std::uint32_t>(block.size - 1);
      }
      break;
    case 3:
      address = otherBlock_;
      break;
    default: {
      const auto regions = pool_->stats().regions;
      if (!regions.empty()) {
        // Around the first block's start, or around the region's end and its Edge byte.
        const Word region = regions[source.next() % regions.size()];
        address = kind & 0x80 ? region + static_cast<Word>(regionSize_) + (source.next() % 8)
                              : region + 2 + (source.next() % 7);
      }
    }
  }
  // A released address may have been reused and a computed one may equal a live block's start;
  // releasing it would be a real release, so it is skipped.
  if (liveAddresses_.contains(address)) return;
  const std::int32_t size = pool_->blockSize(address);
  if (size != 0) fail("blockSize %d of a wrong address (kind %u)", size, static_cast<unsigned>(kind % 5));
  pool_->release(address);
  ++counts_.wrongReleases;
  if (otherPool_->blockSize(otherBlock_) != 40) fail("wrong release reached the other pool");
  // With bit 0x40 of the choice byte set, the wrong release is followed by a full heap walk.
  if (kind & 0x40) checkHeap("after a wrong release");
}

void PoolFuzzDriver::doBlockSize(ByteSource& source) {
  if (live_.empty()) return;
  verifyBlock(live_[source.next16() % live_.size()], "blockSize");
}

// Verifies every live block's fill first, then clears the whole model. The pool must then report
// no regions, not initialised, and, if it had been initialised, no heap handle.
void PoolFuzzDriver::doReset() {
  ++counts_.resets;
  counts_.peakRegions = std::max(counts_.peakRegions, static_cast<std::uint64_t>(pool_->stats().regions.size()));
  for (const LiveBlock& block : live_) verifyBlock(block, "before reset");
  const bool wasInitialized = initialized_;
  pool_->reset();
  live_.clear();
  liveAddresses_.clear();
  released_.clear();
  initialized_ = false;
  regionSize_ = 0;
  const support::PoolStats stats = pool_->stats();
  if (stats.initialized != 0 || !stats.regions.empty() || (wasInitialized && stats.heapHandle != 0)) {
    fail("reset left memory behind");
  }
}

void PoolFuzzDriver::doStats() {
  const support::PoolStats stats = pool_->stats();
  if ((stats.initialized != 0) != initialized_ || stats.regionSize != regionSize_) {
    fail("stats: initialised %u, regionSize %d; expected %d, %d", stats.initialized, stats.regionSize, initialized_,
         regionSize_);
  }
  // health is a bit set: 1 when there are more than 100000 free entries, 2 when there are more
  // than 10000 regions.
  const std::uint32_t expected = (stats.freeCount > 100000 ? 1u : 0u) | (stats.regions.size() > 10000 ? 2u : 0u);
  if (pool_->health() != expected) fail("health %u, expected %u", pool_->health(), expected);
}

// The copy must agree on the free count and on a live block's size. Whether or not it is reset
// before it goes out of scope, the original's heap walk must stay clean.
void PoolFuzzDriver::doCopy(ByteSource& source) {
  {
    auto copy = pool_->copy();
    if (copy->stats().freeCount != pool_->stats().freeCount) fail("copy has another free count");
    if (!live_.empty()) {
      const LiveBlock& block = live_[source.next16() % live_.size()];
      if (copy->blockSize(block.user) != block.size) fail("copy does not see a live block");
    }
    if (source.next() & 1) copy->reset();
  }
  // Destroying the copy changed nothing here.
  checkHeap("after a copy was destroyed");
}

// For example, plan 37 gives 37 % 3 = 1 (HeapAlloc), (37 >> 2) % 3 = 0 calls skipped, and 1 + (37
// >> 4) % 3 = 3 faults.
void PoolFuzzDriver::planFaults(ByteSource& source) {
  const std::uint8_t plan = source.next();
  faultBinding_ = plan % 3;
  faultSkip_ = (plan >> 2) % 3;
  faultsLeft_ = 1 + (plan >> 4) % 3;
}

void PoolFuzzDriver::checkHeap(const char* when) {
  const std::string problems = checkPool(*pool_);
  if (!problems.empty()) fail("%s: heap walk:\n%s", when, problems.c_str());
}

void PoolFuzzDriver::finish() {
  // With faults off, a block that stays allocated aborts in releaseBlock. Otherwise releaseBlock
  // could return false, the block would stay last in live_, and the loop below would never end.
  faultsLeft_ = 0;
  checkHeap("at the end");
  while (!live_.empty()) releaseLive(live_.size() - 1);
  const support::PoolStats stats = pool_->stats();
  if (initialized_) {
    // Every region is whole again: one free block of the region's size each.
    if (stats.freeCount != static_cast<std::int32_t>(stats.regions.size())) {
      fail("%d free entries for %lu regions after releasing everything", stats.freeCount,
           static_cast<unsigned long>(stats.regions.size()));
    }
    for (std::int32_t k = 1; k <= stats.freeCount; ++k) {
      if (support::entrySize(stats.freeTable, k) != regionSize_) fail("entry %d is not a whole region", k);
    }
  }
  checkHeap("after releasing everything");
  doReset();
}

// Prefixes the operation count, region size and live count to the message, then aborts, ending the
// run at the first disagreement.
void PoolFuzzDriver::fail(const char* format, ...) {
  std::fprintf(stderr, "pool fuzz: FAILED at operation %lu (region size %d, %lu live blocks): ",
               static_cast<unsigned long>(operations_), regionSize_, static_cast<unsigned long>(live_.size()));
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace deskflip::testing
