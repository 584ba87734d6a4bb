/*
 * Tests the key helpers against FakeInput: how testBit numbers bit positions, how isKeyDown reads
 * a key state, and the order of the key events sendKeyChord sends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/win32.h"
#include "tests/common/binding_fakes.h"
#include "toggle/key_input.h"

namespace deskflip::toggle {
namespace {

using platform::kKeyControl;
using platform::kKeyEventKeyUp;
using platform::kKeyLeft;
using platform::kKeyLeftWindows;
using platform::kKeyMiddleButton;
using platform::kKeyRight;

using testing::FakeInput;
using testing::KeyCall;

// The expected keybd_event calls: the key, scan code 0, flags 0 for a press or the key-up flag for
// a release, and extra info 0.
constexpr KeyCall down(std::uint8_t key) { return {key, 0, 0, 0}; }
constexpr KeyCall up(std::uint8_t key) { return {key, 0, kKeyEventKeyUp, 0}; }

// Position p reads bit p-1, so 15 reads 0x4000 and 16 reads 0x8000; every position of 1 or less
// reads bit 0, and any position past 64 reads 0.
TEST(TestBit, CountsPositionsFromOne) {
  const struct {
    std::int64_t value;
    std::int32_t position;
    std::int32_t expected;
  } kCases[] = {
      {1, 1, 1},
      {1, 0, 1},
      {1, -7, 1},
      {2, 1, 0},
      {2, 2, 1},
      {0x4000, 15, 1},
      {0x8000, 15, 0},
      {0x8000, 16, 1},
      {std::int64_t{1} << 32, 33, 1},
      {std::int64_t{1} << 32, 1, 0},
      {INT64_MIN, 64, 1},
      {INT64_MAX, 64, 0},
      {-1, 65, 0},
      {-1, INT32_MAX, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(testBit(c.value, c.position), c.expected) << c.value << " at " << c.position;
  }
}

TEST(TestBit, AllOnesAndAllZeros) {
  for (std::int32_t position = -3; position <= 64; ++position) {
    EXPECT_EQ(testBit(-1, position), 1) << position;
    EXPECT_EQ(testBit(0, position), 0) << position;
  }
}

// Only the 0x4000 bit counts, so 0x8000 reads up; 0xFF80 and 0xFF81 have that bit set, while 0 and
// 1 do not.
TEST(IsKeyDown, PressedStatesReadDownAndReleasedStatesUp) {
  testing::BindingReset reset;
  FakeInput input;
  const struct {
    std::uint16_t state;
    std::int32_t expected;
  } kCases[] = {{0xFF80, 1}, {0xFF81, 1}, {0, 0}, {1, 0}, {0x8000, 0}};
  for (const auto& c : kCases) {
    input.states[kKeyMiddleButton] = c.state;
    EXPECT_EQ(isKeyDown(kKeyMiddleButton), c.expected) << std::hex << c.state;
  }
}

// Modifiers are pressed from the third down to the first, then the key, and released in that same
// order; a second or third modifier of 0 sends nothing.
TEST(SendKeyChord, ReleasesInPressOrderWithKeyLast) {
  testing::BindingReset reset;
  const struct {
    std::int32_t modifier2;
    std::int32_t modifier3;
    std::vector<KeyCall> expected;
  } kCases[] = {
      {kKeyControl,
       0,
       {down(kKeyControl), down(kKeyLeftWindows), down(kKeyLeft), up(kKeyControl), up(kKeyLeftWindows), up(kKeyLeft)}},
      {0, 0, {down(kKeyLeftWindows), down(kKeyLeft), up(kKeyLeftWindows), up(kKeyLeft)}},
      {kKeyControl,
       0x10,
       {down(0x10), down(kKeyControl), down(kKeyLeftWindows), down(kKeyLeft), up(0x10), up(kKeyControl),
        up(kKeyLeftWindows), up(kKeyLeft)}},
  };
  for (const auto& c : kCases) {
    FakeInput input;
    sendKeyChord(kKeyLeft, kKeyLeftWindows, c.modifier2, c.modifier3);
    EXPECT_EQ(input.sent, c.expected) << c.modifier2 << "," << c.modifier3;
  }
}

// The first modifier has no zero check, so a 0 there is sent as a press and a release of key 0.
TEST(SendKeyChord, FirstModifierIsSentEvenWhenZero) {
  testing::BindingReset reset;
  FakeInput input;
  sendKeyChord(kKeyRight, 0);
  EXPECT_EQ(input.sent, (std::vector<KeyCall>{down(0), down(kKeyRight), up(0), up(kKeyRight)}));
}

}  // namespace
}  // namespace deskflip::toggle
