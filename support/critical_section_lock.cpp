/*
 * Wraps one platform critical section that lives in a zero-filled block of the process heap,
 * reaching the platform through callPlatformFunction bindings. The constructor allocates and
 * initialises the section; objects made by copy() share it and never delete it, so the original
 * must outlive them. processHeapAlloc and processHeapFree share the heap handle cached in
 * processHeapHandle.
 */
#include "support/critical_section_lock.h"

#include "platform/win32.h"
#include "runtime/bindings.h"

namespace deskflip::support {

using runtime::Binding;
using runtime::callPlatformFunction;

std::atomic<Word> processHeapHandle{0};

namespace {

constexpr int kProcessHeapAttempts = 50;

// Every caller that finds it unset stores the same value, the process heap's handle.
Word cachedProcessHeap() {
  // Relaxed ordering is enough because any racing writers store an identical handle.
  Word heap = processHeapHandle.load(std::memory_order_relaxed);
  if (heap == 0) {
    heap = callPlatformFunction<Binding::GetProcessHeap>();
    processHeapHandle.store(heap, std::memory_order_relaxed);
  }
  return heap;
}

}  // namespace

CriticalSectionLock::CriticalSectionLock() {
  section_ = processHeapAlloc(platform::kCriticalSectionSize);
  if (isNone(section_)) return;
  // Cannot fail on the systems the program runs on (Vista and later), so the result is not looked at.
  callPlatformFunction<Binding::InitializeCriticalSectionAndSpinCount>(section_,
                                                                       static_cast<std::uint32_t>(kDefaultSpinCount));
}

// Marked as not owning, so its destructor leaves the shared section alone.
CriticalSectionLock::CriticalSectionLock(Shared, Word section) : section_(section), ownsSection_(false) {}

CriticalSectionLock::~CriticalSectionLock() {
  if (isNone(section_) || !ownsSection_) return;
  callPlatformFunction<Binding::DeleteCriticalSection>(section_);
  processHeapFree(section_);
}

std::unique_ptr<CriticalSectionLock> CriticalSectionLock::copy() const {
  return std::unique_ptr<CriticalSectionLock>(new CriticalSectionLock(Shared{}, section_));
}

void CriticalSectionLock::setSpinCount(std::int32_t count) {
  if (isNone(section_)) return;
  // -5 becomes 10000; 0 and positive counts pass through unchanged.
  if (count < 0) count = kDefaultSpinCount;
  callPlatformFunction<Binding::SetCriticalSectionSpinCount>(section_, static_cast<std::uint32_t>(count));
}

void CriticalSectionLock::enter() {
  if (!isNone(section_)) callPlatformFunction<Binding::EnterCriticalSection>(section_);
}

void CriticalSectionLock::leave() {
  if (!isNone(section_)) callPlatformFunction<Binding::LeaveCriticalSection>(section_);
}

std::int32_t CriticalSectionLock::tryEnter() {
  if (isNone(section_)) return 0;
  return callPlatformFunction<Binding::TryEnterCriticalSection>(section_) != 0 ? 1 : 0;
}

Word processHeapAlloc(std::uint32_t size) {
  const Word heap = cachedProcessHeap();
  // Retries at once, with no wait between attempts.
  for (int attempt = 0; attempt < kProcessHeapAttempts; ++attempt) {
    const Word block = callPlatformFunction<Binding::HeapAlloc>(heap, platform::kHeapZeroMemory, size);
    if (block != 0) return block;
  }
  return 0;
}

// The block is assumed to come from processHeapAlloc's heap.
std::int32_t processHeapFree(Word block) {
  const Word heap = cachedProcessHeap();
  return callPlatformFunction<Binding::HeapFree>(heap, 0, block) != 0 ? 1 : 0;
}

}  // namespace deskflip::support
