#pragma once
// The support module's start-up work as straight platform calls, in the program's order: a zeroed block for the
// system snapshot, a critical section with its spin counts, the snapshot, the environment marker, the private heap
// with its 20 MiB region and first free table (under the lock), and the five processor flags.
#include <windows.h>

#include <cstdint>

namespace startup_baseline {

class SupportWork {
 public:
  SupportWork();
  SupportWork(const SupportWork&) = delete;
  SupportWork& operator=(const SupportWork&) = delete;
  // The program's exit hook: the snapshot block, the heap with everything in it and the critical section go.
  ~SupportWork();

 private:
  SYSTEM_INFO* snapshot_ = nullptr;
  CRITICAL_SECTION* section_ = nullptr;
  HANDLE heap_ = nullptr;
};

}  // namespace startup_baseline
