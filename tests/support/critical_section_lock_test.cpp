/*
 * Tests CriticalSectionLock, which keeps a platform critical section in a zero-filled process heap
 * block, and the process heap helpers it uses. PlatformCalls recorders watch the platform calls,
 * and they can also make chosen bindings fail. Locking is checked with real threads:
 * otherThreadCanEnter probes from a second thread with tryEnter. Reentrancy and exclusion are
 * therefore observed from outside, not taken on faith.
 */
#include "support/critical_section_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "runtime/bindings.h"
#include "tests/common/binding_fakes.h"
#include "tests/common/platform_calls.h"

namespace deskflip::support {
namespace {

using runtime::Binding;
using testing::CallsOf;
using testing::PlatformCalls;

// The byte count the constructor must ask HeapAlloc for.
constexpr Word kSectionSize = platform::kCriticalSectionSize;

// Whether another thread could take the section right now; it lets go again at once if it could.
bool otherThreadCanEnter(CriticalSectionLock& lock) {
  // Written only by the other thread; join() before the read makes the write visible here.
  bool entered = false;
  std::thread other([&] {
    // tryEnter gives 1 when the section was taken; leaving at once keeps the probe from changing
    // the lock's state.
    entered = lock.tryEnter() == 1;
    if (entered) lock.leave();
  });
  other.join();
  return entered;
}

class CriticalSectionLockTest : public ::testing::Test {
 protected:
  testing::BindingReset reset_;
};

TEST_F(CriticalSectionLockTest, SectionLivesInAZeroFilledProcessHeapBlockAndGoesBackThere) {
  PlatformCalls made{Binding::HeapAlloc, Binding::InitializeCriticalSectionAndSpinCount};
  // Held through a unique_ptr so reset() can run the destructor while the second recorder watches.
  auto lock = std::make_unique<CriticalSectionLock>();
  const Word section = lock->section();
  ASSERT_NE(section, 0u);
  EXPECT_EQ(made.of<Binding::HeapAlloc>(),
            (CallsOf<Binding::HeapAlloc>{{testing::processHeap(), platform::kHeapZeroMemory, kSectionSize}}));
  EXPECT_EQ(made.of<Binding::InitializeCriticalSectionAndSpinCount>(),
            (CallsOf<Binding::InitializeCriticalSectionAndSpinCount>{{section, 10000}}));

  PlatformCalls gone{Binding::DeleteCriticalSection, Binding::HeapFree};
  lock.reset();
  // Deletion comes before the block goes back to the heap; the reverse would have
  // DeleteCriticalSection work on freed memory.
  EXPECT_THAT(gone.order(), ::testing::ElementsAre(Binding::DeleteCriticalSection, Binding::HeapFree));
  EXPECT_EQ(gone.of<Binding::DeleteCriticalSection>(), (CallsOf<Binding::DeleteCriticalSection>{{section}}));
  EXPECT_EQ(gone.of<Binding::HeapFree>(), (CallsOf<Binding::HeapFree>{{testing::processHeap(), 0, section}}));
}

TEST_F(CriticalSectionLockTest, SpinCountBelowZeroMeansTheDefault) {
  struct Case {
    std::optional<std::int32_t> given;
    std::uint32_t passed;
  };
  // Any negative value, down to INT_MIN, becomes 10000; the no-argument call passes 0; zero and
  // positive values pass unchanged, e.g. 300000 stays 300000.
  const Case cases[] = {{-1, 10000}, {std::nullopt, 0}, {300000, 300000}, {0, 0}, {INT_MIN, 10000}, {1, 1}};
  CriticalSectionLock lock;
  for (const Case& c : cases) {
    // A fresh recorder per case, so each case expects exactly one call.
    PlatformCalls set{Binding::SetCriticalSectionSpinCount};
    c.given ? lock.setSpinCount(*c.given) : lock.setSpinCount();
    EXPECT_EQ(set.of<Binding::SetCriticalSectionSpinCount>(),
              (CallsOf<Binding::SetCriticalSectionSpinCount>{{lock.section(), c.passed}}))
        << c.given.value_or(0);
  }
}

TEST_F(CriticalSectionLockTest, EnterIsReentrantAndKeepsOtherThreadsOut) {
  CriticalSectionLock lock;
  lock.enter();
  lock.enter();
  // Entered twice and left once, the section is still held, so entries are counted.
  EXPECT_FALSE(otherThreadCanEnter(lock));
  lock.leave();
  EXPECT_FALSE(otherThreadCanEnter(lock));
  lock.leave();
  EXPECT_TRUE(otherThreadCanEnter(lock));
}

TEST_F(CriticalSectionLockTest, TryEnterTakesAFreeSectionAndHoldsIt) {
  CriticalSectionLock lock;
  ASSERT_EQ(lock.tryEnter(), 1);
  EXPECT_EQ(lock.tryEnter(), 1);  // the holder may enter again
  EXPECT_FALSE(otherThreadCanEnter(lock));
  lock.leave();
  lock.leave();
  EXPECT_TRUE(otherThreadCanEnter(lock));
}

TEST_F(CriticalSectionLockTest, WaitingThreadEntersOnceTheHolderLeaves) {
  CriticalSectionLock lock;
  lock.setSpinCount(300000);
  lock.enter();
  int shared = 0;
  std::thread waiter([&] {
    lock.enter();
    shared += 1;
    lock.leave();
  });
  // Written while the lock is still held, so the waiter's increment can only follow it and the
  // total must be 42.
  shared = 41;
  lock.leave();
  waiter.join();
  EXPECT_EQ(shared, 42);
}

TEST_F(CriticalSectionLockTest, WithoutABlockEveryOperationDoesNothing) {
  PlatformCalls allocs{Binding::HeapAlloc};
  // Every HeapAlloc fails, so the lock is built with no block.
  allocs.failEveryCall();
  PlatformCalls untouched{Binding::InitializeCriticalSectionAndSpinCount,
                          Binding::SetCriticalSectionSpinCount,
                          Binding::EnterCriticalSection,
                          Binding::LeaveCriticalSection,
                          Binding::TryEnterCriticalSection,
                          Binding::DeleteCriticalSection,
                          Binding::HeapFree};
  untouched.failEveryCall();
  {
    CriticalSectionLock lock;
    EXPECT_EQ(lock.section(), 0u);
    // The constructor tries the allocation 50 times before giving up.
    EXPECT_EQ(allocs.order().size(), 50u);
    lock.setSpinCount(-1);
    lock.enter();
    lock.leave();
    EXPECT_EQ(lock.tryEnter(), 0);
  }
  // With no section, neither the critical section functions nor HeapFree is reached, so the
  // recorder logged nothing.
  EXPECT_THAT(untouched.order(), ::testing::IsEmpty());
}

TEST_F(CriticalSectionLockTest, CopySharesTheSectionAndLeavesItToTheOriginal) {
  CriticalSectionLock lock;
  // copy() gives a second lock on the same section; destroying it below makes no
  // DeleteCriticalSection call, so the section stays owned by the original.
  std::unique_ptr<CriticalSectionLock> copy = lock.copy();
  EXPECT_EQ(copy->section(), lock.section());
  copy->enter();
  EXPECT_FALSE(otherThreadCanEnter(lock));
  copy->leave();
  {
    PlatformCalls deleted{Binding::DeleteCriticalSection};
    copy.reset();
    EXPECT_THAT(deleted.order(), ::testing::IsEmpty());
  }
  // The copy's leave released the section, and the original still works once the copy is gone.
  EXPECT_TRUE(otherThreadCanEnter(lock));
}

class ProcessHeapHelpers : public ::testing::Test {
 protected:
  testing::BindingReset reset_;
};

TEST_F(ProcessHeapHelpers, HandOutZeroFilledBlocksAndTakeThemBack) {
  const Word block = processHeapAlloc(256);
  ASSERT_NE(block, 0u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(block);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // HeapSize reports exactly the 256 bytes asked for.
  EXPECT_EQ(runtime::callPlatformFunction<Binding::HeapSize>(testing::processHeap(), 0u, block), 256u);
  EXPECT_EQ(processHeapFree(block), 1);
}

TEST_F(ProcessHeapHelpers, AskForTheProcessHeapOnceOnly) {
  // Cleared so the next helper call must ask for the heap; after that the cached handle is reused
  // and matches the real process heap.
  processHeapHandle.store(0);
  PlatformCalls asked{Binding::GetProcessHeap};
  const Word block = processHeapAlloc(8);
  EXPECT_EQ(processHeapFree(block), 1);
  EXPECT_EQ(processHeapFree(processHeapAlloc(8)), 1);
  EXPECT_EQ(asked.order().size(), 1u);
  EXPECT_EQ(processHeapHandle.load(), testing::processHeap());
}

TEST_F(ProcessHeapHelpers, AllocationRetriesUpToFiftyTimes) {
  struct Case {
    int failures;
    bool succeeds;
    std::size_t attempts;
  };
  // 49 failures then a success take 50 attempts; 50 failures use up the budget and give 0 with no
  // 51st try.
  for (const Case& c : {Case{0, true, 1}, Case{2, true, 3}, Case{49, true, 50}, Case{50, false, 50}}) {
    int remaining = c.failures;
    PlatformCalls allocs{Binding::HeapAlloc};
    // Fails the first `failures` calls, then lets the rest through.
    allocs.fail = [&](Binding) { return remaining-- > 0; };
    const Word block = processHeapAlloc(64);
    EXPECT_EQ(block != 0, c.succeeds) << c.failures;
    EXPECT_EQ(allocs.order().size(), c.attempts) << c.failures;
    if (block != 0) {
      EXPECT_EQ(processHeapFree(block), 1);
    }
  }
}

TEST_F(ProcessHeapHelpers, FreeReportsTheHeapRefusingTheBlock) {
  const Word block = processHeapAlloc(32);
  ASSERT_NE(block, 0u);
  {
    PlatformCalls refused{Binding::HeapFree};
    refused.failEveryCall();
    // A refused HeapFree gives 0 and leaves the block allocated, so freeing it again after the
    // recorder's scope ends returns 1.
    EXPECT_EQ(processHeapFree(block), 0);
    EXPECT_EQ(refused.of<Binding::HeapFree>(), (CallsOf<Binding::HeapFree>{{testing::processHeap(), 0, block}}));
  }
  EXPECT_EQ(processHeapFree(block), 1);
}

}  // namespace
}  // namespace deskflip::support
