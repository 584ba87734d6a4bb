#pragma once
// Stand-ins for the platform-function bindings, the same on Windows and on Linux. Each is written in the binding's
// own types (runtime/binding_list.h) and never reaches the real function:
//   BindingStandIn<Binding::X>  one binding answered by the test's own function, for the life of the object;
//   FakeInput                   a keyboard and mouse behind GetKeyState and keybd_event: key states the test sets
//                               and a log of the key events sent.
// BindingReset drops every stand-in, name change and cached target when a test ends. To watch the real functions
// instead, and make chosen calls fail, use PlatformCalls (tests/common/platform_calls.h).
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "runtime/binding_overrides.h"

namespace deskflip::testing {

template <runtime::Binding binding>
class [[nodiscard]] BindingStandIn {
 public:
  explicit BindingStandIn(runtime::BindingOverride<binding> standIn) {
    runtime::setBindingOverride<binding>(std::move(standIn));
  }
  ~BindingStandIn() { runtime::setBindingOverride<binding>(nullptr); }
  BindingStandIn(const BindingStandIn&) = delete;
  BindingStandIn& operator=(const BindingStandIn&) = delete;
};

class [[nodiscard]] BindingReset {
 public:
  BindingReset() { runtime::resetBindings(); }
  ~BindingReset() { runtime::resetBindings(); }
  BindingReset(const BindingReset&) = delete;
  BindingReset& operator=(const BindingReset&) = delete;
};

// One keybd_event call as the program made it.
struct KeyCall {
  std::uint8_t virtualKey;
  std::uint8_t scanCode;
  std::uint32_t flags;
  Word extraInfo;
  friend bool operator==(const KeyCall&, const KeyCall&) = default;
  friend void PrintTo(const KeyCall& call, std::ostream* out) {
    *out << "{key 0x" << std::hex << unsigned{call.virtualKey} << ", scan 0x" << unsigned{call.scanCode} << ", flags 0x"
         << call.flags << ", extra 0x" << call.extraInfo << std::dec << "}";
  }
};

class FakeInput {
 public:
  FakeInput()
      : keyState_([this](std::int32_t virtualKey) -> std::int16_t {
          ++stateQueries;
          if (virtualKey < 0 || static_cast<std::size_t>(virtualKey) >= states.size()) {
            ADD_FAILURE() << "GetKeyState asked for no virtual key: " << virtualKey;
            return 0;
          }
          return static_cast<std::int16_t>(states[static_cast<std::size_t>(virtualKey)]);
        }),
        keyEvent_([this](std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags, Word extraInfo) {
          sent.push_back({virtualKey, scanCode, flags, extraInfo});
        }) {}

  // GetKeyState's answer for each virtual key.
  std::array<std::uint16_t, 256> states{};
  std::vector<KeyCall> sent;
  int stateQueries = 0;

 private:
  BindingStandIn<runtime::Binding::GetKeyState> keyState_;
  BindingStandIn<runtime::Binding::keybd_event> keyEvent_;
};

}  // namespace deskflip::testing
