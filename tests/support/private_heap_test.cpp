/*
 * Tests PrivateHeap, which holds one platform heap handle: either a reference to the process heap,
 * which it never destroys, or a heap it created or adopted, which destroy, a later create or
 * attach releases. Each test drives the object and, through PlatformCalls, records, fails or
 * replaces the platform functions it reaches. The tests check the exact arguments and return
 * values, and that calls made without a heap, or with a block that counts as none, never reach the
 * platform.
 */
#include "support/private_heap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
using testing::processHeap;

// What size returns when it cannot answer: all bits set, the value HeapSize itself reports on
// failure.
constexpr Word kSizeFailure = ~Word{0};

// Reads size bytes at the address held in block and returns false at the first nonzero byte; it
// checks the zero fill of alloc and realloc.
bool allZero(Word block, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

class PrivateHeapTest : public ::testing::Test {
 protected:
  testing::BindingReset reset_;
};

// A default-constructed object only refers to the process heap: destroy returns 0 each time, calls
// no HeapDestroy and keeps the reference, and allocation from it still works, zero-filled by
// default.
TEST_F(PrivateHeapTest, NewObjectRefersToTheProcessHeapAndNeverDestroysIt) {
  PrivateHeap heap;
  EXPECT_EQ(heap.handle(), processHeap());
  PlatformCalls destroyed{Binding::HeapDestroy};
  EXPECT_EQ(heap.destroy(), 0);
  EXPECT_EQ(heap.destroy(), 0);
  EXPECT_THAT(destroyed.order(), ::testing::IsEmpty());
  EXPECT_EQ(heap.handle(), processHeap());

  const Word block = heap.alloc(16);
  ASSERT_NE(block, 0u);
  EXPECT_TRUE(allZero(block, 16));
  // Asks the platform directly, so the 16 is the size the process heap itself recorded for the
  // block.
  EXPECT_EQ(runtime::callPlatformFunction<Binding::HeapSize>(processHeap(), 0u, block), 16u);
  EXPECT_EQ(heap.free(block), 1);
}

TEST_F(PrivateHeapTest, CreateWithArgumentsOmittedMakesAGrowableHeapOfItsOwn) {
  PlatformCalls created{Binding::HeapCreate};
  PrivateHeap heap;
  ASSERT_EQ(heap.create(), 1);
  // With no arguments, create passes options 0, initial size 0 and maximum size 0; a maximum of 0
  // makes the platform heap growable.
  EXPECT_EQ(created.of<Binding::HeapCreate>(), (CallsOf<Binding::HeapCreate>{{0, 0, 0}}));
  EXPECT_NE(heap.handle(), processHeap());

  // Growable: far beyond the initial commit, in blocks larger than a fixed heap would hand out.
  std::vector<Word> blocks;
  for (int i = 0; i < 8; ++i) {
    // Eight blocks of 4 MiB each, 32 MiB in all.
    blocks.push_back(heap.alloc(4u << 20));
    ASSERT_NE(blocks.back(), 0u) << i;
  }
  EXPECT_EQ(heap.size(blocks[0]), Word{4u << 20});
  for (Word block : blocks) EXPECT_EQ(heap.free(block), 1);

  // Destroying an owned heap succeeds once and sets the handle to 0, so a second destroy has
  // nothing to release and returns 0.
  EXPECT_EQ(heap.destroy(), 1);
  EXPECT_EQ(heap.handle(), 0u);
  EXPECT_EQ(heap.destroy(), 0);
}

// create destroys an owned heap it already holds, but drops its starting reference to the process
// heap without any HeapDestroy.
TEST_F(PrivateHeapTest, CreateDestroysTheOwnedHeapFirstAndLeavesTheProcessHeapAlone) {
  PlatformCalls destroyed{Binding::HeapDestroy};
  PrivateHeap heap;
  ASSERT_EQ(heap.create(), 1);
  EXPECT_THAT(destroyed.order(), ::testing::IsEmpty());  // the process heap it referred to stays

  const Word first = heap.handle();
  // A second create on the same object, whose single HeapDestroy call must name the first owned
  // heap.
  ASSERT_EQ(heap.create(1, 65536, 0), 1);
  EXPECT_EQ(destroyed.of<Binding::HeapDestroy>(), (CallsOf<Binding::HeapDestroy>{{first}}));
  EXPECT_NE(heap.handle(), 0u);
  EXPECT_EQ(heap.destroy(), 1);
}

// When HeapCreate fails, the old owned heap is already destroyed and the handle ends at 0 rather
// than returning to the process heap.
TEST_F(PrivateHeapTest, FailedCreateLeavesNoHeapAndTheOldOneDestroyed) {
  PrivateHeap heap;
  ASSERT_EQ(heap.create(), 1);
  const Word owned = heap.handle();

  {
    PlatformCalls calls{Binding::HeapDestroy, Binding::HeapCreate};
    calls.fail = [](Binding binding) { return binding == Binding::HeapCreate; };
    EXPECT_EQ(heap.create(), 0);
    EXPECT_EQ(calls.of<Binding::HeapDestroy>(), (CallsOf<Binding::HeapDestroy>{{owned}}));
    EXPECT_EQ(heap.handle(), 0u);
  }

  // With a handle of 0, alloc and destroy fail before any platform call, even GetProcessHeap, as
  // the empty order shows.
  PlatformCalls untouched{Binding::HeapAlloc, Binding::HeapDestroy, Binding::GetProcessHeap};
  untouched.failEveryCall();
  EXPECT_EQ(heap.alloc(16), 0u);
  EXPECT_EQ(heap.destroy(), 0);
  EXPECT_THAT(untouched.order(), ::testing::IsEmpty());
}

// withoutHeap holds no heap after its failed create; each of its calls, and each call withHeap
// gets with a block that counts as none, returns failure with no platform function called.
TEST_F(PrivateHeapTest, WithoutAHeapOrABlockNothingReachesThePlatform) {
  PrivateHeap withoutHeap;
  {
    PlatformCalls created{Binding::HeapCreate};
    created.failEveryCall();
    ASSERT_EQ(withoutHeap.create(), 0);
  }
  PrivateHeap withHeap;
  ASSERT_EQ(withHeap.create(), 1);
  const Word blockOfOther = withHeap.alloc(8);

  {
    PlatformCalls untouched{
        Binding::GetProcessHeap, Binding::HeapAlloc, Binding::HeapReAlloc, Binding::HeapFree,
        Binding::HeapCompact,    Binding::HeapSize,  Binding::HeapDestroy,
    };
    untouched.failEveryCall();
    EXPECT_EQ(withoutHeap.alloc(16), 0u);
    EXPECT_EQ(withoutHeap.realloc(blockOfOther, std::nullopt, 32), 0u);
    EXPECT_EQ(withoutHeap.free(blockOfOther), 0);
    EXPECT_EQ(withoutHeap.compact(), 0u);
    EXPECT_EQ(withoutHeap.size(blockOfOther), kSizeFailure);
    EXPECT_EQ(withoutHeap.destroy(), 0);

    // A block that counts as none: zero, or negative read as a signed integer.
    for (Word none : {Word{0}, static_cast<Word>(-1), static_cast<Word>(INTPTR_MIN)}) {
      // Zero, all bits set and the lowest signed value: zero and both ends of the negative range.
      EXPECT_EQ(withHeap.realloc(none, std::nullopt, 32), 0u) << none;
      EXPECT_EQ(withHeap.free(none), 0) << none;
      EXPECT_EQ(withHeap.size(none), kSizeFailure) << none;
    }
    EXPECT_THAT(untouched.order(), ::testing::IsEmpty());
  }
  EXPECT_EQ(withHeap.destroy(), 1);
}

// Alloc and realloc use the zero-memory flag when no flags are given, free, compact and size pass
// 0, and explicit flags, even 0, go through unchanged.
TEST_F(PrivateHeapTest, FlagsDefaultToZeroMemoryExceptForFree) {
  PrivateHeap heap;
  ASSERT_EQ(heap.create(), 1);
  PlatformCalls calls{Binding::HeapAlloc, Binding::HeapReAlloc, Binding::HeapFree, Binding::HeapCompact,
                      Binding::HeapSize};
  const Word h = heap.handle();

  const Word zeroed = heap.alloc(16);
  const Word given = heap.alloc(16, 0);
  const Word noSerialize = heap.alloc(16, platform::kHeapNoSerialize | platform::kHeapZeroMemory);
  const Word grown = heap.realloc(zeroed, std::nullopt, 64);
  const Word moved = heap.realloc(given, 0, 64);
  heap.compact();
  heap.size(grown);
  EXPECT_EQ(heap.free(grown), 1);
  EXPECT_EQ(heap.free(moved, platform::kHeapNoSerialize), 1);
  EXPECT_EQ(heap.free(noSerialize), 1);

  // The expected 8 and 9 show kHeapZeroMemory as 8 and kHeapNoSerialize as 1; noSerialize's
  // allocation passes 9, but its free, given no flags, passes 0.
  EXPECT_EQ(calls.of<Binding::HeapAlloc>(), (CallsOf<Binding::HeapAlloc>{{h, 8, 16}, {h, 0, 16}, {h, 9, 16}}));
  EXPECT_EQ(calls.of<Binding::HeapReAlloc>(), (CallsOf<Binding::HeapReAlloc>{{h, 8, zeroed, 64}, {h, 0, given, 64}}));
  EXPECT_EQ(calls.of<Binding::HeapFree>(),
            (CallsOf<Binding::HeapFree>{{h, 0, grown}, {h, 1, moved}, {h, 0, noSerialize}}));
  EXPECT_EQ(calls.of<Binding::HeapCompact>(), (CallsOf<Binding::HeapCompact>{{h, 0}}));
  EXPECT_EQ(calls.of<Binding::HeapSize>(), (CallsOf<Binding::HeapSize>{{h, 0, grown}}));
  EXPECT_EQ(heap.destroy(), 1);
}

// Growing an 8-byte block to 4096 keeps its 8 bytes and zero-fills the other 4088, because
// realloc's omitted flags become the zero-memory flag.
TEST_F(PrivateHeapTest, ReallocKeepsTheContentsAndZeroFillsTheGrowth) {
  PrivateHeap heap;
  ASSERT_EQ(heap.create(), 1);
  const Word block = heap.alloc(8, 0);
  std::memcpy(reinterpret_cast<void*>(block), "deskflip", 8);
  const Word grown = heap.realloc(block, std::nullopt, 4096);
  ASSERT_NE(grown, 0u);
  EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(grown), "deskflip", 8), 0);
  EXPECT_TRUE(allZero(grown + 8, 4096 - 8));
  EXPECT_EQ(heap.size(grown), 4096u);
  EXPECT_EQ(heap.destroy(), 1);
}

// An initial and a maximum size of 65536 make a fixed heap, so growing 100 bytes to 1 MiB fails:
// realloc returns 0, and the block keeps its size and its 0x5A fill at both ends.
TEST_F(PrivateHeapTest, FailedReallocLeavesTheBlockAsItWas) {
  PrivateHeap heap;
  ASSERT_EQ(heap.create(0, 65536, 65536), 1);  // a fixed heap: it refuses to grow
  const Word block = heap.alloc(100, 0);
  ASSERT_NE(block, 0u);
  std::memset(reinterpret_cast<void*>(block), 0x5A, 100);

  EXPECT_EQ(heap.realloc(block, std::nullopt, 1u << 20), 0u);
  EXPECT_EQ(heap.size(block), 100u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(block);
  EXPECT_EQ(bytes[0], 0x5A);
  EXPECT_EQ(bytes[99], 0x5A);
  EXPECT_EQ(heap.free(block), 1);
  EXPECT_EQ(heap.destroy(), 1);
}

// Each object passes its own handle, so the second refuses the first's block: free returns 0 and
// size the failure value, while the first still sizes and frees it.
TEST_F(PrivateHeapTest, BlocksOfAnotherHeapAreRefused) {
  PrivateHeap first;
  PrivateHeap second;
  ASSERT_EQ(first.create(), 1);
  ASSERT_EQ(second.create(), 1);
  const Word block = first.alloc(32);
  EXPECT_EQ(second.free(block), 0);
  EXPECT_EQ(second.size(block), kSizeFailure);
  EXPECT_EQ(first.size(block), 32u);
  EXPECT_EQ(first.free(block), 1);
  EXPECT_EQ(second.destroy(), 1);
  EXPECT_EQ(first.destroy(), 1);
}

// GetProcessHeap count: 1 from the constructor, 1 from each destroy of the process-heap reference
// (2), 1 from create dropping that reference and 1 from destroying the owned heap, making 5; the
// last destroy, with no heap, asks nothing.
TEST_F(PrivateHeapTest, DestroyAsksForTheProcessHeapEveryTime) {
  PlatformCalls asked{Binding::GetProcessHeap};
  PrivateHeap heap;  // attach: one question
  heap.destroy();
  heap.destroy();
  ASSERT_EQ(heap.create(), 1);  // destroy of the process-heap reference: one more
  EXPECT_EQ(heap.destroy(), 1);
  EXPECT_EQ(heap.destroy(), 0);  // holds none: nothing asked
  EXPECT_EQ(asked.order().size(), 5u);
}

TEST_F(PrivateHeapTest, FailedHeapDestroyStillForgetsTheHeap) {
  PrivateHeap heap;
  ASSERT_EQ(heap.create(), 1);
  PlatformCalls destroyed{Binding::HeapDestroy};
  destroyed.answer<Binding::HeapDestroy>([](Word handle) -> std::int32_t {
    runtime::callRealPlatformFunction<Binding::HeapDestroy>(handle);  // the heap really goes, so that nothing leaks
    return 0;
  });
  EXPECT_EQ(heap.destroy(), 0);
  EXPECT_EQ(heap.handle(), 0u);
}

// attach with a handle adopts it as owned; attach with none, or with 0, destroys any owned heap
// and returns to the process heap, never destroying that, so only one HeapDestroy is recorded.
TEST_F(PrivateHeapTest, AttachAdoptsAHeapAndReturnsToTheProcessHeap) {
  const Word adopted = runtime::callPlatformFunction<Binding::HeapCreate>(0u, 0u, 0u);
  ASSERT_NE(adopted, 0u);
  PrivateHeap heap;
  heap.attach(adopted);
  EXPECT_EQ(heap.handle(), adopted);

  PlatformCalls destroyed{Binding::HeapDestroy};
  heap.attach();
  EXPECT_EQ(destroyed.of<Binding::HeapDestroy>(), (CallsOf<Binding::HeapDestroy>{{adopted}}));
  EXPECT_EQ(heap.handle(), processHeap());
  heap.attach(0);
  EXPECT_EQ(heap.handle(), processHeap());
  EXPECT_EQ(destroyed.order().size(), 1u);
}

// copy gives a second object with the same handle, not a new heap: a block allocated through the
// copy is sized and freed through the original.
TEST_F(PrivateHeapTest, CopyHoldsTheSameHeap) {
  PrivateHeap heap;
  ASSERT_EQ(heap.create(), 1);
  const std::unique_ptr<PrivateHeap> copy = heap.copy();
  EXPECT_EQ(copy->handle(), heap.handle());
  const Word block = copy->alloc(24);
  EXPECT_EQ(heap.size(block), 24u);
  EXPECT_EQ(heap.free(block), 1);
  EXPECT_EQ(copy->destroy(), 1);  // one of the two destroys it; the other is not used again
}

TEST_F(PrivateHeapTest, CompactAndSizeReturnThePlatformsAnswerUnchanged) {
  PrivateHeap heap;
  ASSERT_EQ(heap.create(), 1);
  const Word block = heap.alloc(4);
  {
    // Wider than 32 bits where a word is: nothing is cut off on the way back.
    const Word answer = static_cast<Word>(0x7654321087654321u);
    PlatformCalls answered{Binding::HeapCompact, Binding::HeapSize};
    answered.answer<Binding::HeapCompact>([&](Word, std::uint32_t) { return answer; });
    answered.answer<Binding::HeapSize>([&](Word, std::uint32_t, Word) { return answer; });
    EXPECT_EQ(heap.compact(platform::kHeapNoSerialize), answer);
    EXPECT_EQ(heap.size(block), answer);
  }
  EXPECT_EQ(heap.destroy(), 1);
}

}  // namespace
}  // namespace deskflip::support
