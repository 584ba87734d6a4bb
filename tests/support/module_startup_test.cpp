#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win32.h"
#include "runtime/binding_overrides.h"
#include "runtime/bindings.h"
#include "support/cpu_features.h"
#include "support/environment_marker.h"
#include "support/memory_pool.h"
#include "support/module_globals.h"
#include "support/support_texts.h"
#include "support/system_info_record.h"
#include "tests/common/binding_fakes.h"
#include "tests/common/platform_calls.h"

namespace deskflip::support {
namespace {

using runtime::Binding;
using testing::CallsOf;
using testing::PlatformCalls;

#ifdef _WIN32
// The architecture GetSystemInfo reports for a process of this pointer width.
constexpr std::uint16_t kOwnArchitecture =
    sizeof(void*) == 4 ? PROCESSOR_ARCHITECTURE_INTEL : PROCESSOR_ARCHITECTURE_AMD64;
#else
// Off Windows the expected architecture is the substitute's AMD64 value.
constexpr std::uint16_t kOwnArchitecture = substitute::kProcessorArchitectureAmd64;
#endif

// "Quorvel编程模块" in GBK.
constexpr char kMarkerValueGbk[] = "Quorvel\xB1\xE0\xB3\xCC\xC4\xA3\xBF\xE9";

// The variable as the process environment holds it; nullopt when it is not set.
std::optional<std::string> environmentVariable(const char* name) {
#ifdef _WIN32
  // Read back through the wide function: the 8-bit one of some systems cuts a GBK value short.
  wchar_t wideName[64] = {};
  // The name goes through the ANSI code page; 64 wide characters hold the ten-digit names used
  // here.
  MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 64);
  wchar_t value[256] = {};
  const DWORD length = GetEnvironmentVariableW(wideName, value, 256);
  // A zero length alone could mean an empty value; only the not-found error means the variable is
  // unset.
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  char gbk[512] = {};
  // Back to bytes in code page 936, so the result compares directly with the GBK literals.
  WideCharToMultiByte(936, 0, value, -1, gbk, sizeof gbk, nullptr, nullptr);
  return std::string(gbk);
#else
  // Off Windows the stored bytes are returned as they are.
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

TEST(SystemInfoRecordLayout, MirrorsTheMembersOfThePlatformRecord) {
  constexpr std::size_t w = sizeof(Word);
  const std::size_t offsets[] = {offsetof(SystemInfoRecord, processorArchitecture),
                                 offsetof(SystemInfoRecord, reserved),
                                 offsetof(SystemInfoRecord, pageSize),
                                 offsetof(SystemInfoRecord, minimumApplicationAddress),
                                 offsetof(SystemInfoRecord, maximumApplicationAddress),
                                 offsetof(SystemInfoRecord, activeProcessorMask),
                                 offsetof(SystemInfoRecord, numberOfProcessors),
                                 offsetof(SystemInfoRecord, processorType),
                                 offsetof(SystemInfoRecord, allocationGranularity),
                                 offsetof(SystemInfoRecord, processorLevel),
                                 offsetof(SystemInfoRecord, processorRevision)};
  // The three pointer-sized members (both addresses and the processor mask) widen from 4 to 8
  // bytes and shift every later member, e.g. numberOfProcessors moves from 20 to 32.
  const std::vector<std::size_t> expected = w == 4 ? std::vector<std::size_t>{0, 2, 4, 8, 12, 16, 20, 24, 28, 32, 34}
                                                   : std::vector<std::size_t>{0, 2, 4, 8, 16, 24, 32, 36, 40, 44, 46};
  EXPECT_EQ(std::vector<std::size_t>(std::begin(offsets), std::end(offsets)), expected);
  EXPECT_EQ(sizeof(SystemInfoRecord), w == 4 ? 36u : 48u);
  // Ties the record's size to the platform type it is copied from, on top of the fixed 36 or 48
  // bytes.
  EXPECT_EQ(sizeof(SystemInfoRecord), sizeof(platform::SystemInfo));
}

TEST(SystemSnapshot, CopiesEveryMemberInOrder) {
  testing::BindingReset reset;
  // Each member gets its own pattern, so a member copied into the wrong slot or cut short fails
  // its own check.
  testing::BindingStandIn<Binding::GetSystemInfo> systemInfo([](platform::SystemInfo* info) {
    info->wProcessorArchitecture = 0x1101;
    info->wReserved = 0x2202;
    info->dwPageSize = 0x33030303;
    info->lpMinimumApplicationAddress = reinterpret_cast<decltype(info->lpMinimumApplicationAddress)>(0x44040404);
    info->lpMaximumApplicationAddress = reinterpret_cast<decltype(info->lpMaximumApplicationAddress)>(0x55050505);
    info->dwActiveProcessorMask = 0x66060606;
    info->dwNumberOfProcessors = 0x77070707;
    info->dwProcessorType = 0x88080808;
    info->dwAllocationGranularity = 0x99090909;
    info->wProcessorLevel = 0xAA0A;
    info->wProcessorRevision = 0xBB0B;
  });
  // Zero-initialised, so any member the snapshot skipped would read 0.
  SystemInfoRecord record{};
  takeSystemSnapshot(record);
  EXPECT_EQ(record.processorArchitecture, 0x1101);
  EXPECT_EQ(record.reserved, 0x2202);
  EXPECT_EQ(record.pageSize, 0x33030303u);
  EXPECT_EQ(record.minimumApplicationAddress, 0x44040404u);
  EXPECT_EQ(record.maximumApplicationAddress, 0x55050505u);
  EXPECT_EQ(record.activeProcessorMask, 0x66060606u);
  EXPECT_EQ(record.numberOfProcessors, 0x77070707u);
  EXPECT_EQ(record.processorType, 0x88080808u);
  EXPECT_EQ(record.allocationGranularity, 0x99090909u);
  EXPECT_EQ(record.processorLevel, 0xAA0A);
  EXPECT_EQ(record.processorRevision, 0xBB0B);
}

TEST(SystemSnapshot, DescribesThisProcessAsItSeesTheSystem) {
  SystemInfoRecord record{};
  takeSystemSnapshot(record);
  EXPECT_EQ(record.processorArchitecture, kOwnArchitecture);  // a 32-bit process gets the 32-bit view
  EXPECT_EQ(record.pageSize, 4096u);
  EXPECT_EQ(record.allocationGranularity, 65536u);
  EXPECT_EQ(record.minimumApplicationAddress, 0x10000u);
  EXPECT_GT(record.maximumApplicationAddress, record.minimumApplicationAddress);
  EXPECT_GE(record.numberOfProcessors, 1u);
  EXPECT_NE(record.activeProcessorMask, 0u);
  EXPECT_NE(record.processorLevel, 0u);
}

class EnvironmentVariables : public ::testing::Test {
 protected:
  static constexpr char kName[] = "8264051937";
  // Runs even when a test stops early, so the variable never outlives the test.
  void TearDown() override { setEnvVar(kName, nullptr, false); }
  testing::BindingReset reset_;
};

TEST_F(EnvironmentVariables, SetPutsTheValueAndClearRemovesIt) {
  // 1 means the variable was set.
  EXPECT_EQ(setEnvVar(kName, "first", true), 1);
  EXPECT_EQ(environmentVariable(kName), "first");
  EXPECT_EQ(setEnvVar(kName, kMarkerValueGbk, true), 1);
  EXPECT_EQ(environmentVariable(kName), kMarkerValueGbk);

  PlatformCalls platform{Binding::SetEnvironmentVariableA};
  // With the third argument false, the value argument is ignored.
  EXPECT_EQ(setEnvVar(kName, "ignored when clearing", false), 1);
  const auto calls = platform.of<Binding::SetEnvironmentVariableA>();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(std::get<1>(calls[0]), nullptr);  // no value at all, not an empty one
  EXPECT_EQ(environmentVariable(kName), std::nullopt);
}

// SetEnvironmentVariableA failing with `kResult` in the whole of its result register.
template <Word kResult>
Word DESKFLIP_PLATFORM_CALL failingSetEnvironmentVariable(const char*, const char*) {
  // Hands back the whole word, upper half included.
  return kResult;
}

TEST_F(EnvironmentVariables, PlatformFailureComesBackAsZero) {
  // A BOOL is 32 bits: the upper half of a 64-bit register is not part of it (a 32-bit word keeps only the 0). The
  // stand-ins are called as the platform's export would be, through the binding's own signature.
  constexpr Word kUpperHalfSet = static_cast<Word>(0xFFFFFFFF00000000ull);
  for (const runtime::NativeTarget failing :
       {reinterpret_cast<runtime::NativeTarget>(&failingSetEnvironmentVariable<0>),
        reinterpret_cast<runtime::NativeTarget>(&failingSetEnvironmentVariable<kUpperHalfSet>)}) {
    runtime::setNativeTarget(Binding::SetEnvironmentVariableA, failing);
    // For kUpperHalfSet the low 32 bits are zero, so only a result read as a 32-bit BOOL gives 0;
    // taking the whole word would report success.
    EXPECT_EQ(setEnvVar(kName, "value", true), 0) << failing;
    EXPECT_EQ(setEnvVar(kName, nullptr, false), 0) << failing;
  }
  runtime::setNativeTarget(Binding::SetEnvironmentVariableA, nullptr);
  EXPECT_EQ(environmentVariable(kName), std::nullopt);
}

class ModuleStartup : public ::testing::Test {
 protected:
  // destroyModuleGlobals runs first so the pool's heap is released; cpuFeatures and the marker
  // variable would otherwise carry into later tests.
  void TearDown() override {
    destroyModuleGlobals();
    cpuFeatures = {};
    setEnvVar(kMarkerName, nullptr, false);
  }
  testing::BindingReset reset_;
};

TEST_F(ModuleStartup, GlobalsStartZeroAndUninitialised) {
  // Construction alone fills no system information and initialises no pool; the pool only holds
  // the process heap's handle so far.
  constructModuleGlobals();
  ASSERT_NE(systemInfoRecord, nullptr);
  ASSERT_NE(memoryPool, nullptr);
  const auto* bytes = reinterpret_cast<const unsigned char*>(systemInfoRecord);
  for (std::size_t i = 0; i < sizeof(SystemInfoRecord); ++i) EXPECT_EQ(bytes[i], 0) << i;
  const PoolStats stats = memoryPool->stats();
  EXPECT_EQ(stats.initialized, 0u);
  EXPECT_EQ(stats.heapHandle, testing::processHeap());
  EXPECT_EQ(cpuFeatures.sse2, 0u);
}

TEST_F(ModuleStartup, SnapshotMarkerPoolAndFlagsInThatOrder) {
  constructModuleGlobals();
  PlatformCalls calls{Binding::GetSystemInfo, Binding::SetEnvironmentVariableA, Binding::HeapCreate};
  startSupportModule();

  // Exactly these three calls, each once and in this order.
  EXPECT_THAT(calls.order(),
              ::testing::ElementsAre(Binding::GetSystemInfo, Binding::SetEnvironmentVariableA, Binding::HeapCreate));
  EXPECT_EQ(systemInfoRecord->processorArchitecture, kOwnArchitecture);
  EXPECT_EQ(systemInfoRecord->pageSize, 4096u);
  EXPECT_EQ(environmentVariable(kMarkerName), kMarkerValueGbk);
  EXPECT_STREQ(texts::kMarkerValue, kMarkerValueGbk);
  const PoolStats stats = memoryPool->stats();
  EXPECT_EQ(stats.initialized, 1u);
  EXPECT_EQ(stats.regionSize, 20971520);
  // Recorded from the real processor, as the comparisons with the no-argument queries show.
  EXPECT_EQ(cpuFeatures.sse2, 67108864u);
  EXPECT_EQ(cpuFeatures.avx2Usable, hasAvx2());
  EXPECT_EQ(cpuFeatures.rdseed, hasRdseed());
}

TEST_F(ModuleStartup, MarkerNameIsTenDigits) {
  ASSERT_EQ(std::strlen(kMarkerName), 10u);
  for (const char* c = kMarkerName; *c != '\0'; ++c) EXPECT_TRUE(*c >= '0' && *c <= '9') << kMarkerName;
}

TEST_F(ModuleStartup, FailuresOfTheMarkerAndThePoolDoNotStopTheRest) {
  constructModuleGlobals();
  PlatformCalls failing{Binding::SetEnvironmentVariableA, Binding::HeapCreate};
  // Both the marker's SetEnvironmentVariableA and the pool's HeapCreate fail.
  failing.failEveryCall();
  startSupportModule();
  // One attempt only: a failing marker is not retried.
  EXPECT_EQ(failing.of<Binding::SetEnvironmentVariableA>().size(), 1u);
  EXPECT_EQ(memoryPool->stats().initialized, 0u);
  // The feature flags and the snapshot are still taken after both failures.
  EXPECT_EQ(cpuFeatures.sse2, 67108864u);
  EXPECT_NE(systemInfoRecord->pageSize, 0u);
}

TEST_F(ModuleStartup, DestroyReleasesTheRecordAndThePoolsPrivateHeap) {
  constructModuleGlobals();
  startSupportModule();
  const Word poolHeap = memoryPool->stats().heapHandle;
  PlatformCalls destroyed{Binding::HeapDestroy};
  destroyModuleGlobals();
  // Destroy passes that heap to HeapDestroy exactly once and sets both globals to null.
  EXPECT_EQ(destroyed.of<Binding::HeapDestroy>(), (CallsOf<Binding::HeapDestroy>{{poolHeap}}));
  EXPECT_EQ(systemInfoRecord, nullptr);
  EXPECT_EQ(memoryPool, nullptr);
  destroyModuleGlobals();  // a second run finds nothing to release
}

}  // namespace
}  // namespace deskflip::support
