// The pool's lifecycle: init, reset, destruction, copies, statistics and health.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "runtime/bindings.h"
#include "support/free_table.h"
#include "support/pool_format.h"
#include "tests/common/platform_calls.h"
#include "tests/support/pool_fixture.h"

namespace deskflip::testing {
namespace {

using runtime::Binding;
using support::BlockTag;
using support::FreeEntry;
using support::kTableStepBytes;
using support::MemoryPool;
using support::PoolStats;

// Gates checks of concrete byte counts that hold only for a four-byte Word. Other widths are
// checked through kTableStepBytes.
constexpr bool kThirtyTwoBit = sizeof(Word) == 4;

// What a pool holding nothing reports. The heap handle is left to each caller because it differs:
// the process heap before any init, but 0 after a failed init or a reset.
void expectEmpty(const PoolStats& stats) {
  EXPECT_TRUE(stats.regions.empty());
  EXPECT_EQ(stats.regionSize, 0);
  EXPECT_EQ(stats.freeTable, 0u);
  EXPECT_EQ(stats.freeCount, 0);
  EXPECT_EQ(stats.freeCapacity, 0);
  EXPECT_EQ(stats.initialized, 0u);
  EXPECT_EQ(stats.totalBytes, 0u);
}

TEST_F(PoolTest, NewPoolRefersToTheProcessHeapAndHoldsNothing) {
  const PoolStats stats = pool->stats();
  EXPECT_EQ(stats.heapHandle, processHeap());
  expectEmpty(stats);
  EXPECT_EQ(pool->health(), 0u);
}

struct InitCase {
  std::int32_t size;
  std::int32_t regionSize;
};

class PoolInit : public PoolTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(PoolInit, TakesAPrivateHeapWithOneZeroFilledRegionAndOneEntry) {
  const auto [size, regionSize] = GetParam();
  PlatformCalls heapCalls{Binding::HeapCreate, Binding::HeapAlloc};
  initialise(size);

  const PoolStats stats = pool->stats();
  ASSERT_EQ(stats.regions.size(), 1u);
  const Word region = stats.regions[0];
  EXPECT_EQ(stats.regionSize, regionSize);
  EXPECT_EQ(stats.freeCount, 1);
  EXPECT_EQ(stats.freeCapacity, kTableStepBytes);
  EXPECT_EQ(stats.initialized, 1u);
  EXPECT_EQ(support::readFreeEntry(stats.freeTable, 1), (FreeEntry{regionSize, region}));
  // totalBytes counts the region, its two Edge bytes and the table. For size 14 that is 14 + 2 +
  // kTableStepBytes.
  EXPECT_EQ(stats.totalBytes, static_cast<std::uint32_t>(regionSize + 2 + kTableStepBytes));
  EXPECT_NE(stats.heapHandle, processHeap());
  EXPECT_EQ(support::readTag(region - 1), BlockTag::Edge);
  EXPECT_EQ(support::readTag(region + static_cast<Word>(regionSize)), BlockTag::Edge);
  // init writes no block header. The region's start stays zero, and the single entry alone names
  // the whole region as free.
  EXPECT_EQ(support::readByte(region), 0);
  EXPECT_EQ(support::leadingSize(region), 0);
  if constexpr (kThirtyTwoBit) {
    EXPECT_EQ(stats.freeCapacity, 8000);
    EXPECT_EQ(stats.totalBytes, static_cast<std::uint32_t>(regionSize + 8002));
  }

  // A growable heap of room for the region and the table; both taken zero-filled, without serialisation.
  EXPECT_EQ(heapCalls.of<Binding::HeapCreate>(),
            (CallsOf<Binding::HeapCreate>{{platform::kHeapNoSerialize, Word(regionSize) + 2 + kTableStepBytes, 0}}));
  // The region allocation includes its two Edge bytes, and the table gets exactly one step.
  EXPECT_EQ(heapCalls.of<Binding::HeapAlloc>(),
            (CallsOf<Binding::HeapAlloc>{{stats.heapHandle, 9, Word(regionSize) + 2},
                                         {stats.heapHandle, 9, Word(kTableStepBytes)}}));
}

// Size 0 selects a region of 2097152 bytes. 14, the smallest block, is kept as given.
INSTANTIATE_TEST_SUITE_P(Sizes, PoolInit,
                         ::testing::Values(InitCase{20971520, 20971520}, InitCase{0, 2097152}, InitCase{14, 14}));

TEST_F(PoolTest, SecondInitReturnsZeroAndChangesNothing) {
  initialise(1000);
  const Word user = take(100);
  const PoolStats before = pool->stats();
  const auto bytes = snapshot();

  // A second init returns 0 and keeps both the old heap and the old region size of 1000.
  EXPECT_EQ(pool->init(5000), 0);
  const PoolStats after = pool->stats();
  EXPECT_EQ(after.heapHandle, before.heapHandle);
  EXPECT_EQ(after.regions, before.regions);
  EXPECT_EQ(after.regionSize, 1000);
  EXPECT_EQ(after.freeTable, before.freeTable);
  EXPECT_EQ(after.freeCount, before.freeCount);
  EXPECT_EQ(snapshot(), bytes);
  EXPECT_EQ(pool->blockSize(user), 100);
}

// Sizes below zero are no size, and 1 to 13 cannot hold the smallest block: no heap is made for them.
TEST_F(PoolTest, InitRefusesSizesThatCannotHoldABlock) {
  PlatformCalls heapCalls{Binding::HeapCreate};
  // Zero is absent from this list because it selects the default region size instead of being
  // refused.
  for (const std::int32_t size : {-1, -2147483647 - 1, 1, 13}) {
    EXPECT_EQ(pool->init(size), 0) << size;
    const PoolStats stats = pool->stats();
    EXPECT_EQ(stats.heapHandle, processHeap());
    expectEmpty(stats);
  }
  EXPECT_THAT(heapCalls.order(), ::testing::IsEmpty());
  EXPECT_EQ(pool->allocate(4), 0u);
}

// Whichever of heap, region and table the heap cannot give, init leaves nothing behind and can be tried again.
TEST_F(PoolTest, InitThatCannotGetItsMemoryLeavesThePoolUninitialised) {
  struct Failure {
    Binding binding;
    int callToFail;
  };
  // The three points where init can fail: creating the heap, the region allocation (first
  // HeapAlloc) and the table allocation (second HeapAlloc).
  for (const Failure failure :
       {Failure{Binding::HeapCreate, 1}, Failure{Binding::HeapAlloc, 1}, Failure{Binding::HeapAlloc, 2}}) {
    SCOPED_TRACE(::testing::Message() << "call " << failure.callToFail << " of binding "
                                      << static_cast<int>(failure.binding));
    {
      PlatformCalls heapCalls{Binding::HeapCreate, Binding::HeapAlloc, Binding::HeapDestroy};
      int seen = 0;
      // seen counts calls of the chosen binding only, so exactly the chosen call fails and every
      // other call succeeds.
      heapCalls.fail = [&](Binding binding) { return binding == failure.binding && ++seen == failure.callToFail; };
      EXPECT_EQ(pool->init(1000), 0);
      const PoolStats stats = pool->stats();
      // After a failed init the handle is 0, not the process heap that a new pool starts with.
      EXPECT_EQ(stats.heapHandle, 0u);
      expectEmpty(stats);
      // A heap that was made is destroyed again, with whatever it gave.
      EXPECT_EQ(heapCalls.of<Binding::HeapDestroy>().size(), failure.binding == Binding::HeapCreate ? 0u : 1u);
    }
    initialise(1000);
    EXPECT_NE(take(10), 0u);
    // reset is needed before the next round, because init on an initialised pool is refused.
    pool->reset();
  }
}

TEST_F(PoolTest, ResetFreesEveryRegionDestroysTheHeapAndAllowsANewInit) {
  initialise(100);
  // take(80) uses 90 of the 100 bytes. The 10 bytes left cannot hold a 14-byte block, so the
  // second take(80) needs a new region.
  take(80);
  take(80);  // a second region
  const PoolStats before = pool->stats();
  ASSERT_EQ(before.regions.size(), 2u);

  PlatformCalls heapCalls{Binding::HeapFree, Binding::HeapDestroy};
  pool->reset();
  EXPECT_THAT(heapCalls.order(), ::testing::ElementsAre(Binding::HeapFree, Binding::HeapFree, Binding::HeapDestroy));
  // Each region is freed from the byte before it, its leading Edge, where its heap allocation
  // begins.
  EXPECT_EQ(heapCalls.of<Binding::HeapFree>(),
            (CallsOf<Binding::HeapFree>{{before.heapHandle, 0, before.regions[0] - 1},
                                        {before.heapHandle, 0, before.regions[1] - 1}}));

  const PoolStats after = pool->stats();
  EXPECT_EQ(after.heapHandle, 0u);
  expectEmpty(after);
  EXPECT_EQ(pool->health(), 0u);
  EXPECT_EQ(pool->allocate(4), 0u);

  // Unlike a second init, an init after reset returns 1.
  EXPECT_EQ(pool->init(200), 1);
  EXPECT_NE(pool->stats().heapHandle, 0u);
  take(20);
}

TEST_F(PoolTest, ResetOfAnUninitialisedPoolChangesNothing) {
  PlatformCalls calls{Binding::HeapFree, Binding::HeapDestroy, Binding::EnterCriticalSection};
  pool->reset();
  EXPECT_THAT(calls.order(), ::testing::IsEmpty());
  // A never-initialised pool still refers to the process heap after reset, whereas resetting an
  // initialised pool leaves 0.
  EXPECT_EQ(pool->stats().heapHandle, processHeap());
}

TEST_F(PoolTest, DestructorFreesTheRegionsAndDestroysTheHeapBeforeDeletingTheLock) {
  initialise(100);
  take(50);
  PlatformCalls calls{Binding::HeapFree, Binding::HeapDestroy, Binding::DeleteCriticalSection};
  // take(50) fits in the one region, so exactly one region is freed before the heap is destroyed.
  pool.reset();
  // The lock's block goes back to the process heap after its section is deleted.
  EXPECT_THAT(calls.order(), ::testing::ElementsAre(Binding::HeapFree, Binding::HeapDestroy,
                                                    Binding::DeleteCriticalSection, Binding::HeapFree));
}

TEST_F(PoolTest, DestroyingANeverInitialisedPoolLeavesTheProcessHeapAlone) {
  PlatformCalls calls{Binding::HeapDestroy};
  // A never-initialised pool holds the process heap handle, which must not reach HeapDestroy.
  pool.reset();
  EXPECT_THAT(calls.order(), ::testing::IsEmpty());
}

TEST_F(PoolTest, CopySharesHeapLockAndRegionsAndFreesNothingWhenDestroyed) {
  initialise(1000);
  const Word kept = take(100);
  const PoolStats source = pool->stats();

  auto copy = pool->copy();
  const PoolStats copied = copy->stats();
  EXPECT_EQ(copied.heapHandle, source.heapHandle);
  EXPECT_EQ(copied.regions, source.regions);
  EXPECT_EQ(copied.freeTable, source.freeTable);
  EXPECT_EQ(copied.freeCount, source.freeCount);
  EXPECT_EQ(copied.freeCapacity, source.freeCapacity);
  EXPECT_EQ(copied.initialized, 1u);
  EXPECT_EQ(copy->blockSize(kept), 100);
  // The copy counts as initialised, so its init is refused just like a second init.
  EXPECT_EQ(copy->init(1000), 0);

  {
    PlatformCalls calls{Binding::HeapFree, Binding::HeapDestroy, Binding::DeleteCriticalSection};
    // Neither resetting nor destroying a copy frees the shared regions, destroys the shared heap
    // or deletes the shared lock.
    copy->reset();
    copy.reset();
    EXPECT_THAT(calls.order(), ::testing::IsEmpty());
  }
  // The source goes on as before.
  EXPECT_EQ(pool->blockSize(kept), 100);
  give(kept);
  // The source still allocates and releases from its regions after the copy is gone.
  give(take(500));
}

TEST_F(PoolTest, CopyWhoseSourceIsGoneActsAsAResetPool) {
  initialise(1000);
  const Word user = take(100);
  auto copy = pool->copy();
  auto copyOfCopy = copy->copy();

  pool.reset();
  // A direct copy and a copy of a copy both behave alike: each call returns its empty result
  // without taking the lock or touching the heap.
  for (MemoryPool* gone : {copy.get(), copyOfCopy.get()}) {
    PlatformCalls calls{Binding::EnterCriticalSection, Binding::HeapAlloc, Binding::HeapFree, Binding::HeapDestroy};
    EXPECT_EQ(gone->allocate(10), 0u);
    EXPECT_EQ(gone->blockSize(user), 0);
    gone->release(user);
    EXPECT_EQ(gone->health(), 0u);
    EXPECT_EQ(gone->init(100), 0);
    expectEmpty(gone->stats());
    gone->reset();
    // The shared lock and heap are gone: nothing may reach them.
    EXPECT_THAT(calls.order(), ::testing::IsEmpty());
  }
  copy.reset();
  copyOfCopy.reset();
}

TEST_F(PoolTest, CopyMayAllocateAndReleaseWhileItsSourceRests) {
  initialise(1000);
  auto copy = pool->copy();
  const Word a = copy->allocate(200);
  const Word b = copy->allocate(300);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(checkPool(*copy), "");
  copy->release(a);
  copy->release(b);
  EXPECT_EQ(checkPool(*copy), "");
  // One entry remains: the two released blocks merge with each other and with the region's free
  // rest into a single block.
  EXPECT_EQ(copy->stats().freeCount, 1);
}

// The limits are exceeded for real: a pool of 14-byte regions takes one region per block, and a region of
// 200000 smallest blocks with every other one released holds 100000 free entries.
TEST_F(PoolTest, HealthWarnsAboveTenThousandRegions) {
  // With 14-byte regions each smallest block fills a whole region, so every allocate(4) adds a new
  // region.
  initialise(14);
  for (int i = 0; i < 10000; ++i) ASSERT_NE(pool->allocate(4), 0u);
  EXPECT_EQ(pool->stats().regions.size(), 10000u);
  EXPECT_EQ(pool->health(), 0u);
  ASSERT_NE(pool->allocate(4), 0u);
  // Bit 2 is set only once regions exceed 10000. Exactly 10000 regions still gives 0.
  EXPECT_EQ(pool->health(), 2u);
}

TEST_F(PoolTest, HealthWarnsAboveOneHundredThousandFreeEntries) {
  constexpr int kBlocks = 200000;
  initialise(kBlocks * support::kSmallestBlock);
  std::vector<Word> blocks(kBlocks);
  for (Word& block : blocks) ASSERT_NE(block = pool->allocate(4), 0u);
  // Each released block lies between used ones, so none of them merge and each keeps its own
  // entry.
  for (int i = 0; i < kBlocks; i += 2) pool->release(blocks[i]);
  EXPECT_EQ(pool->stats().freeCount, 100000);
  EXPECT_EQ(pool->health(), 0u);
  ASSERT_NE(pool->allocate(100), 0u);  // no entry fits: a new region, whose rest is one more entry
  EXPECT_EQ(pool->stats().freeCount, 100001);
  // Bit 1 is set once free entries exceed 100000.
  EXPECT_EQ(pool->health(), 1u);
  expectConsistent();
}

TEST_F(PoolTest, HealthReportsBothWarningsTogether) {
  initialise(14);
  std::vector<Word> blocks(100001);
  // allocate(0) gives the smallest block, so each call takes a new 14-byte region. Releasing a
  // block then frees its whole region as one entry.
  for (Word& block : blocks) ASSERT_NE(block = pool->allocate(0), 0u);
  for (const Word block : blocks) pool->release(block);
  EXPECT_EQ(pool->stats().freeCount, 100001);
  // More than 10000 regions and more than 100000 entries set both bits: 2 | 1 = 3.
  EXPECT_EQ(pool->health(), 3u);
}

}  // namespace
}  // namespace deskflip::testing
