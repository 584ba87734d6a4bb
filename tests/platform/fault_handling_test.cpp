// Hardware faults that a Windows program handles itself, as the system delivers them: an access violation with
// its kind and address, a guard page, an invalid opcode, a breakpoint and a division by zero, each caught by a
// vectored handler and continued. Wine turns processor faults into these from the signal frames Linux gives it,
// so this is also what proves a machine that emulates 32-bit code delivers the same faults as one that runs it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

extern "C" {
void causeInvalidOpcode() __asm__("deskflip_cause_invalid_opcode");
void causeBreakpoint() __asm__("deskflip_cause_breakpoint");
void causeDivideError() __asm__("deskflip_cause_divide_error");
}
// Each faulting instruction's length is known, so a handler can continue right after it.
__asm__(R"(
    .text
deskflip_cause_invalid_opcode:
    ud2
    ret
deskflip_cause_breakpoint:
    int3
    ret
deskflip_cause_divide_error:
    xor %edx, %edx
    mov $1, %eax
    xor %ecx, %ecx
    idiv %ecx
    ret
)");

namespace {

// What the last fault was; the handler continues where the test set it up to.
struct SeenFault {
  DWORD code = 0;
  ULONG_PTR kind = ~ULONG_PTR{0};
  ULONG_PTR address = 0;
  int count = 0;
};
SeenFault seen;
// Only a test that causes a fault on purpose arms the handler; otherwise faults go on to the system's own handlers
// (IsBadReadPtr's among them).
bool armed = false;
// How a fault is mended before the faulting code goes on: 0 retries the instruction unchanged.
DWORD protectionAfterFault = 0;
std::uintptr_t skipBytes = 0;

LONG CALLBACK recordAndContinue(EXCEPTION_POINTERS* pointers) {
  if (!armed) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  seen.code = record.ExceptionCode;
  seen.count++;
  if (record.NumberParameters >= 2) {
    seen.kind = record.ExceptionInformation[0];
    seen.address = record.ExceptionInformation[1];
  }
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && protectionAfterFault != 0) {
    DWORD old;
    if (!VirtualProtect(reinterpret_cast<void*>(seen.address), 1, protectionAfterFault, &old)) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
  }
  if (skipBytes != 0) {
    const auto next = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress) + skipBytes;
#if defined(_WIN64)
    pointers->ContextRecord->Rip = next;
#else
    pointers->ContextRecord->Eip = static_cast<DWORD>(next);
#endif
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

class FaultHandling : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = {};
    armed = false;
    protectionAfterFault = 0;
    skipBytes = 0;
    handler = AddVectoredExceptionHandler(1, recordAndContinue);
    ASSERT_NE(handler, nullptr);
    page = static_cast<char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    armed = false;
    if (handler != nullptr) RemoveVectoredExceptionHandler(handler);
    if (page != nullptr) VirtualFree(page, 0, MEM_RELEASE);
  }
  void protect(DWORD protection) {
    DWORD old;
    ASSERT_TRUE(VirtualProtect(page, 4096, protection, &old));
  }

  void* handler = nullptr;
  char* page = nullptr;
};

TEST_F(FaultHandling, ProbingFunctionsAnswerWithoutEndingTheProgram) {
  EXPECT_TRUE(IsBadReadPtr(reinterpret_cast<void*>(0x1000), 4));
  EXPECT_FALSE(IsBadReadPtr(page, 4096));
  protect(PAGE_READONLY);
  EXPECT_TRUE(IsBadWritePtr(page, 1));
  EXPECT_FALSE(IsBadReadPtr(page, 1));
}

TEST_F(FaultHandling, AccessViolationsTellTheirKindAndAddress) {
  struct Case {
    const char* what;
    DWORD protection;
    bool write;
    ULONG_PTR kind;
  };
  const Case cases[] = {
      {"read of a no-access page", PAGE_NOACCESS, false, 0},
      {"write to a read-only page", PAGE_READONLY, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen = {};
    protect(c.protection);
    protectionAfterFault = PAGE_READWRITE;
    armed = true;
    volatile char* target = page + 100;
    if (c.write) {
      *target = 42;
      EXPECT_EQ(page[100], 42);
    } else {
      EXPECT_EQ(*target, 0);
    }
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(seen.kind, c.kind);
    EXPECT_EQ(seen.address, reinterpret_cast<ULONG_PTR>(target));
  }
}

TEST_F(FaultHandling, AGuardPageFaultsOnceThenReads) {
  protect(PAGE_READWRITE | PAGE_GUARD);
  armed = true;
  EXPECT_EQ(*static_cast<volatile char*>(page), 0);
  EXPECT_EQ(*static_cast<volatile char*>(page), 0);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.code, static_cast<DWORD>(STATUS_GUARD_PAGE_VIOLATION));
}

TEST_F(FaultHandling, ProcessorExceptionsArriveWithTheirCodes) {
  struct Case {
    const char* what;
    void (*cause)();
    std::uintptr_t length;
    DWORD code;
  };
  const Case cases[] = {
      {"ud2", causeInvalidOpcode, 2, static_cast<DWORD>(EXCEPTION_ILLEGAL_INSTRUCTION)},
      {"int3", causeBreakpoint, 1, static_cast<DWORD>(EXCEPTION_BREAKPOINT)},
      {"idiv by zero", causeDivideError, 2, static_cast<DWORD>(EXCEPTION_INT_DIVIDE_BY_ZERO)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen = {};
    skipBytes = c.length;
    armed = true;
    c.cause();
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.code, c.code);
  }
}

}  // namespace
