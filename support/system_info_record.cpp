/*
 * Copies the platform's system information, fetched through the runtime's GetSystemInfo binding,
 * field by field into a SystemInfoRecord. Address and mask fields become Word values and the rest
 * are assigned as they are.
 */
#include "support/system_info_record.h"

#include "platform/win32.h"
#include "runtime/bindings.h"

namespace deskflip::support {

void takeSystemSnapshot(SystemInfoRecord& record) {
  // Zero-initialised, so any field the call leaves unset reaches the record as 0.
  platform::SystemInfo info{};
  runtime::callPlatformFunction<runtime::Binding::GetSystemInfo>(&info);
  record.processorArchitecture = info.wProcessorArchitecture;
  record.reserved = info.wReserved;
  record.pageSize = info.dwPageSize;
  record.minimumApplicationAddress = reinterpret_cast<Word>(info.lpMinimumApplicationAddress);
  record.maximumApplicationAddress = reinterpret_cast<Word>(info.lpMaximumApplicationAddress);
  record.activeProcessorMask = static_cast<Word>(info.dwActiveProcessorMask);
  record.numberOfProcessors = info.dwNumberOfProcessors;
  record.processorType = info.dwProcessorType;
  record.allocationGranularity = info.dwAllocationGranularity;
  record.processorLevel = info.wProcessorLevel;
  record.processorRevision = info.wProcessorRevision;
}

}  // namespace deskflip::support
