// Fatal run-time errors end the process with -1, say what went wrong and run no exit hook.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/binding_overrides.h"
#include "runtime/bindings.h"
#include "runtime/exit_hooks.h"
#include "runtime/fatal_error.h"
#include "runtime/memory.h"
#include "runtime/runtime_texts.h"
#include "tests/common/binding_fakes.h"
#include "tests/common/exit_status.h"

namespace deskflip::runtime {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// This text appearing in the death test's stderr would mean an exit hook ran.
constexpr char kHookTrace[] = "exit hook ran";

// Everything a fatal error must not do is visible: the hook would print, the reporter is the unattended one.
void armFatalPath() {
  // Reports go to standard error, where EXPECT_EXIT's matcher reads them.
  setErrorReporter(&reportToStandardError);
  // Registered inside the death-test statement, so only the process that dies has this hook.
  registerExitHook([] { std::fputs(kHookTrace, stderr); });
}

// Matches stderr that contains the expected message and lacks the hook's text.
auto reportsAndSkipsHooks(const std::string& message) { return AllOf(HasSubstr(message), Not(HasSubstr(kHookTrace))); }

// Builds the expected text from a printf format with two strings. snprintf cuts it to 255
// characters.
std::string formatted(const char* format, const char* first, const char* second) {
  char text[256];
  std::snprintf(text, sizeof text, format, first, second);
  return text;
}

class FatalErrors : public ::testing::Test {
 protected:
  // The threadsafe style runs each death test in a fresh run of the test binary instead of a plain
  // fork.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  testing::BindingReset reset_;
};

TEST_F(FatalErrors, MissingFunctionNamesLibraryAndFunction) {
  // Only the export is wrong, because User32.dll itself resolves, so this case tests a missing
  // function apart from a missing library.
  const BindingInfo missing{"User32.dll", "NoSuchExport"};
  EXPECT_EXIT(
      {
        armFatalPath();
        setBindingInfo(Binding::GetKeyState, missing);
        callPlatformFunction<Binding::GetKeyState>(4);
      },
      testing::fatalExit(),
      reportsAndSkipsHooks(formatted(texts::kMissingFunctionFormat, "User32.dll", "NoSuchExport")));
}

// Here the library itself cannot be found, yet the report uses the same missing-function format.
TEST_F(FatalErrors, MissingLibraryIsFatalToo) {
  EXPECT_EXIT(
      {
        armFatalPath();
        setBindingInfo(Binding::GetKeyState, {"nosuchlibrary.dll", "GetKeyState"});
        callPlatformFunction<Binding::GetKeyState>(4);
      },
      testing::fatalExit(),
      reportsAndSkipsHooks(formatted(texts::kMissingFunctionFormat, "nosuchlibrary.dll", "GetKeyState")));
}

TEST_F(FatalErrors, FailedAllocationNamesTheByteCount) {
  char expected[64];
  // The expected text is the allocation-failure format filled in with the requested 4096 bytes.
  std::snprintf(expected, sizeof expected, texts::kAllocationFailedFormat, 4096);
  EXPECT_EXIT(
      {
        armFatalPath();
        failNextAllocationsForTesting(1);
        allocateMemory(4096);
      },
      testing::fatalExit(), reportsAndSkipsHooks(expected));
}

TEST_F(FatalErrors, NegativeAllocationIsAFailureNotAHugeBlock) {
  char expected[64];
  // The message must show -1 as the request, so a negative size is reported as such rather than
  // taken as a huge unsigned count.
  std::snprintf(expected, sizeof expected, texts::kAllocationFailedFormat, -1);
  EXPECT_EXIT(
      {
        armFatalPath();
        allocateMemory(-1);
      },
      testing::fatalExit(), reportsAndSkipsHooks(expected));
}

TEST_F(FatalErrors, ReportedErrorsCarryTheirMessages) {
  // Each case pairs an error number with the message it must report. The 12 and 34 passed with it
  // are not checked by the matcher.
  const struct {
    int number;
    const char* message;
  } kCases[] = {{1, texts::kIndexOutOfRange}, {4, texts::kIndexBelowOne}, {6, texts::kStackUnbalanced}};
  for (const auto& c : kCases) {
    EXPECT_EXIT(
        {
          armFatalPath();
          reportRuntimeError(c.number, 12, 34);
        },
        testing::fatalExit(), reportsAndSkipsHooks(c.message))
        << "error " << c.number;
  }
}

TEST_F(FatalErrors, UnbalancedStackAfterACallIsError6) {
#if defined(_WIN32) && defined(__i386__)
  // Stand-ins for GetKeyState, which takes one argument: a __stdcall function removes its own arguments, so the
  // one that takes two leaves the stack four bytes off.
  struct StandIns {
    static Word __stdcall takesOne(Word first) { return first; }
    static Word __stdcall takesTwo(Word first, Word second) { return first + second; }
  };
  // takesOne matches GetKeyState's single argument, so the call returns 42 with the stack intact.
  setNativeTarget(Binding::GetKeyState, reinterpret_cast<NativeTarget>(&StandIns::takesOne));
  EXPECT_EQ(callPlatformFunction<Binding::GetKeyState>(42), 42);  // a balanced call is fine

  // The swap to takesTwo happens only in the child, so this process's binding stays on takesOne.
  // The child must die with the stack-unbalanced message.
  EXPECT_EXIT(
      {
        armFatalPath();
        setNativeTarget(Binding::GetKeyState, reinterpret_cast<NativeTarget>(&StandIns::takesTwo));
        callPlatformFunction<Binding::GetKeyState>(4);
      },
      testing::fatalExit(), reportsAndSkipsHooks(texts::kStackUnbalanced));
#else
  GTEST_SKIP() << "only x86-32's __stdcall lets a call unbalance the stack (the callee removes its arguments); here "
                  "the caller removes them, and a typed call cannot pass another number than the function takes";
#endif
}

}  // namespace
}  // namespace deskflip::runtime
