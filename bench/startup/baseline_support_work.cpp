/*
 * Replays the support module's start-up work in the constructor and undoes it in the destructor,
 * so a SupportWork that lives for all of WinMain brackets the window's whole life. The constructor
 * takes the snapshot and lock blocks from the process heap, fills the snapshot, sets the marker,
 * builds the private heap while holding the lock, then reads the processor flags. The destructor
 * destroys the private heap first, then deletes the lock and frees both process-heap blocks.
 */
#include "bench/startup/baseline_support_work.h"

#include <cpuid.h>

#include "support/support_texts.h"

namespace startup_baseline {
namespace {

constexpr DWORD kRegionSize = 20 * 1024 * 1024;
constexpr DWORD kEdgeBytes = 2;
// On a 64-bit build this is 1000 * (4 + 8) = 12000 bytes; on a 32-bit build it is 8000.
constexpr DWORD kTableBytes = 1000 * (4 + sizeof(void*));  // 1000 entries of size and address
constexpr BYTE kEdgeTag = 2;
constexpr DWORD kDefaultSpinCount = 10000;
constexpr DWORD kPoolSpinCount = 300000;
constexpr char kMarkerName[] = "4718305926";

// Read by nobody, as in the program; volatile so that the reads of the processor are not dropped.
volatile std::uint32_t processorFlags[5];

void recordProcessorFlags() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(1, 0, a, b, c, d);
  const unsigned leaf1c = c, leaf1d = d;
  __cpuid_count(7, 0, a, b, c, d);
  const unsigned leaf7b = b;
  std::uint32_t avx2 = 0;
  // AVX2 counts only when leaf 1 reports OSXSAVE and AVX (ECX bits 27 and 28) and leaf 7 reports
  // AVX2 (EBX bit 5), and XCR0 then shows the system saving both SSE and AVX state (bits 1 and 2).
  if ((leaf1c & (3u << 27)) == (3u << 27) && (leaf7b & (1u << 5)) != 0) {
    std::uint32_t low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    avx2 = (low & 6u) == 6u ? 1 : 0;
  }
  processorFlags[0] = avx2;
  // Entries 1 and 2 keep the bit in place, so a set bit stores 67108864 or 1048576, while entries
  // 3 and 4 are shifted down to 0 or 1.
  processorFlags[1] = leaf1d & (1u << 26);
  processorFlags[2] = leaf1c & (1u << 20);
  processorFlags[3] = (leaf1c >> 30) & 1u;
  processorFlags[4] = (leaf7b >> 18) & 1u;
}

}  // namespace

SupportWork::SupportWork() {
  HANDLE processHeap = GetProcessHeap();
  snapshot_ = static_cast<SYSTEM_INFO*>(HeapAlloc(processHeap, HEAP_ZERO_MEMORY, sizeof(SYSTEM_INFO)));
  section_ = static_cast<CRITICAL_SECTION*>(HeapAlloc(processHeap, HEAP_ZERO_MEMORY, sizeof(CRITICAL_SECTION)));
  if (section_ != nullptr) {
    InitializeCriticalSectionAndSpinCount(section_, kDefaultSpinCount);
    SetCriticalSectionSpinCount(section_, kPoolSpinCount);
  }

  if (snapshot_ != nullptr) GetSystemInfo(snapshot_);
  SetEnvironmentVariableA(kMarkerName, deskflip::support::texts::kMarkerValue);
  if (section_ != nullptr) EnterCriticalSection(section_);
  heap_ = HeapCreate(HEAP_NO_SERIALIZE, kRegionSize + kEdgeBytes + kTableBytes, 0);
  if (heap_ != nullptr) {
    auto* region = static_cast<BYTE*>(HeapAlloc(heap_, HEAP_NO_SERIALIZE | HEAP_ZERO_MEMORY, kRegionSize + kEdgeBytes));
    if (region != nullptr) {
      region[0] = kEdgeTag;
      // The zeroed region is 20971522 bytes, so the tags land at indices 0 and 20971521, its first
      // and last bytes.
      region[kRegionSize + kEdgeBytes - 1] = kEdgeTag;
      // The table's address is not kept; HeapDestroy in the destructor releases it along with the
      // region.
      HeapAlloc(heap_, HEAP_NO_SERIALIZE | HEAP_ZERO_MEMORY, kTableBytes);
    }
  }
  if (section_ != nullptr) LeaveCriticalSection(section_);
  recordProcessorFlags();
}

SupportWork::~SupportWork() {
  if (heap_ != nullptr) HeapDestroy(heap_);
  HANDLE processHeap = GetProcessHeap();
  if (section_ != nullptr) {
    DeleteCriticalSection(section_);
    HeapFree(processHeap, 0, section_);
  }
  if (snapshot_ != nullptr) HeapFree(processHeap, 0, snapshot_);
}

}  // namespace startup_baseline
