/*
 * Checks processor feature detection in two ways: against a fake CPUID/XGETBV source whose
 * registers each test sets, and against the compiler's own detection on the real machine. The fake
 * logs every leaf and sub-leaf read and every XGETBV index, so a test can prove which queries ran
 * as well as what came back. The fixture clears the fake and both logs before each test. It resets
 * the global cpuFeatures record after each test, because recordCpuFeatures writes that shared
 * global.
 */
#include "support/cpu_features.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace deskflip::support {
namespace {

// Single-bit mask, e.g. bit(27) is 0x08000000; position must stay within 0 to 31, since a larger
// shift of a 32-bit value is undefined.
constexpr std::uint32_t bit(int position) { return std::uint32_t{1} << position; }

// A processor described by the registers it answers; XGETBV is counted, since it faults without OSXSAVE.
struct FakeProcessor {
  CpuidRegisters leaf1{};
  CpuidRegisters leaf7{};
  std::uint64_t xcr0 = 0;
};

// Shared by fakeCpuid and fakeXgetbv; the table test calls SetUp again per case so no case sees
// the registers or logs of the one before.
FakeProcessor fake;
std::vector<std::pair<std::uint32_t, std::uint32_t>> leavesRead;
std::vector<std::uint32_t> xgetbvIndexes;

CpuidRegisters fakeCpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  leavesRead.emplace_back(leaf, subleaf);
  if (leaf == 1) return fake.leaf1;
  if (leaf == 7) return fake.leaf7;
  // Any leaf other than 1 and 7 answers all-zero registers, so it reports no feature bits.
  return {};
}

std::uint64_t fakeXgetbv(std::uint32_t index) {
  xgetbvIndexes.push_back(index);
  return fake.xcr0;
}

// Routes detection to the fakes instead of the real instructions.
constexpr CpuidSource kFake{&fakeCpuid, &fakeXgetbv};

constexpr std::uint32_t kOsxsave = bit(27);
constexpr std::uint32_t kAvx = bit(28);
constexpr std::uint32_t kAvx2 = bit(5);
// Bits 1 and 2 of XCR0, which the cases below treat as SSE state and AVX state; both must be set
// for AVX2 to count as usable.
constexpr std::uint64_t kSseAvxState = 0b110;

class CpuFeaturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = {};
    leavesRead.clear();
    xgetbvIndexes.clear();
  }
  void TearDown() override { cpuFeatures = {}; }
};

TEST_F(CpuFeaturesTest, Avx2NeedsTheProcessorAndTheSystemSavingItsRegisters) {
  struct Case {
    const char* name;
    std::uint32_t leaf1Ecx;
    std::uint32_t leaf7Ebx;
    std::uint64_t xcr0;
    std::uint32_t usable;
    std::size_t xgetbvCalls;
  };
  // Only the full case makes XGETBV run and succeed. The "no AVX" and "no AVX2" cases make no
  // XGETBV call, so both CPUID checks come before it. The last two cases call it once at index 0
  // and still give 0 because one XCR0 bit is missing.
  const Case cases[] = {
      {"everything there", kOsxsave | kAvx, kAvx2, kSseAvxState | 1, 1, 1},
      {"no OSXSAVE: XGETBV would fault", kAvx, kAvx2, kSseAvxState, 0, 0},
      {"no AVX", kOsxsave, kAvx2, kSseAvxState, 0, 0},
      {"no AVX2", kOsxsave | kAvx, 0, kSseAvxState, 0, 0},
      {"AVX state not saved", kOsxsave | kAvx, kAvx2, 0b011, 0, 1},
      {"SSE state not saved", kOsxsave | kAvx, kAvx2, 0b101, 0, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    fake.leaf1.ecx = c.leaf1Ecx;
    fake.leaf7.ebx = c.leaf7Ebx;
    fake.xcr0 = c.xcr0;
    EXPECT_EQ(hasAvx2(kFake), c.usable) << c.name;
    EXPECT_EQ(xgetbvIndexes.size(), c.xgetbvCalls) << c.name;
    for (std::uint32_t index : xgetbvIndexes) EXPECT_EQ(index, 0u) << c.name;
  }
}

TEST_F(CpuFeaturesTest, FlagsHoldTheirBitOrOne) {
  // The expectations show sse2 keeps its own bit value (bit 26, 67108864) and sse42 keeps bit 20
  // (1048576), while the other flags are stored as 1.
  fake.leaf1 = {0, 0, bit(20) | bit(30) | kOsxsave | kAvx, bit(26)};
  fake.leaf7 = {0, kAvx2 | bit(18), 0, 0};
  fake.xcr0 = kSseAvxState;
  recordCpuFeatures(kFake);
  EXPECT_EQ(cpuFeatures.avx2Usable, 1u);
  EXPECT_EQ(cpuFeatures.sse2, 67108864u);
  EXPECT_EQ(cpuFeatures.sse42, 1048576u);
  EXPECT_EQ(cpuFeatures.rdrand, 1u);
  EXPECT_EQ(cpuFeatures.rdseed, 1u);
  // Leaf 7 is read at sub-leaf 0, and no leaf other than 1 and 7 is asked for (no highest-leaf query).
  for (const auto& [leaf, subleaf] : leavesRead) {
    EXPECT_TRUE(leaf == 1 || (leaf == 7 && subleaf == 0)) << leaf << "." << subleaf;
  }

  SetUp();
  // Every bit set except exactly the tested ones, so a flag read from a wrong bit would come out
  // nonzero; without OSXSAVE no XGETBV may run.
  fake.leaf1 = {~0u, ~0u, ~(bit(20) | bit(30) | kOsxsave), ~bit(26)};
  fake.leaf7 = {~0u, ~(kAvx2 | bit(18)), ~0u, ~0u};
  recordCpuFeatures(kFake);
  EXPECT_EQ(cpuFeatures.avx2Usable, 0u);
  EXPECT_EQ(cpuFeatures.sse2, 0u);
  EXPECT_EQ(cpuFeatures.sse42, 0u);
  EXPECT_EQ(cpuFeatures.rdrand, 0u);
  EXPECT_EQ(cpuFeatures.rdseed, 0u);
  EXPECT_TRUE(xgetbvIndexes.empty());
}

TEST_F(CpuFeaturesTest, ThisProcessorAgreesWithTheCompilersOwnDetection) {
  // Fills the compiler's feature data that the __builtin_cpu_supports calls below read.
  __builtin_cpu_init();
  EXPECT_EQ(hasSse2(), 67108864u);  // every x86-64 processor has SSE2
  EXPECT_EQ(hasSse42(), __builtin_cpu_supports("sse4.2") ? 1048576u : 0u);
  EXPECT_EQ(hasAvx2(), __builtin_cpu_supports("avx2") ? 1u : 0u);
  EXPECT_EQ(hasRdrand(), __builtin_cpu_supports("rdrnd") ? 1u : 0u);
  EXPECT_EQ(hasRdseed(), __builtin_cpu_supports("rdseed") ? 1u : 0u);
}

}  // namespace
}  // namespace deskflip::support
