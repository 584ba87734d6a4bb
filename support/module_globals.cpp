/*
 * Sets up and tears down the support module's two process-wide objects: constructModuleGlobals
 * must run before startSupportModule, which fills the system record, sets the marker variable,
 * initialises the pool and records CPU features, and destroyModuleGlobals frees both objects and
 * nulls their pointers.
 */
#include "support/module_globals.h"

#include "runtime/memory.h"
#include "support/cpu_features.h"
#include "support/environment_marker.h"
#include "support/memory_pool.h"
#include "support/support_texts.h"
#include "support/system_info_record.h"

namespace deskflip::support {

SystemInfoRecord* systemInfoRecord = nullptr;
MemoryPool* memoryPool = nullptr;

namespace {
// Passed to init as the region size, so each pool region holds 20 MiB of block space.
constexpr std::int32_t kPoolSize = 20 * 1024 * 1024;
}  // namespace

void constructModuleGlobals() {
  systemInfoRecord = static_cast<SystemInfoRecord*>(runtime::allocateMemory(sizeof(SystemInfoRecord)));
  memoryPool = new MemoryPool;
}

void destroyModuleGlobals() {
  runtime::freeMemory(systemInfoRecord);
  systemInfoRecord = nullptr;
  // The pool's destructor resets it, freeing every region and destroying its private heap.
  delete memoryPool;
  memoryPool = nullptr;
}

void startSupportModule() {
  if (systemInfoRecord != nullptr) takeSystemSnapshot(*systemInfoRecord);
  setEnvVar(kMarkerName, texts::kMarkerValue, true);
  // The start-up tests no result: a pool that could not be initialised stays uninitialised.
  if (memoryPool != nullptr) static_cast<void>(memoryPool->init(kPoolSize));
  recordCpuFeatures();
}

}  // namespace deskflip::support
