/*
 * Tests handleTimerTick against FakeInput: tick sets the middle button's state before each call,
 * and chords reads the direction of each sent chord back from its key events. startWith makes
 * desktopCount and currentDesktop equal, the state in which the next chord goes left.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/win32.h"
#include "tests/common/binding_fakes.h"
#include "toggle/desktop_toggle.h"

namespace deskflip::toggle {
namespace {

using platform::kKeyControl;
using platform::kKeyLeft;
using platform::kKeyLeftWindows;
using platform::kKeyMiddleButton;

enum class Chord { Left, Right };

class DesktopToggle : public ::testing::Test {
 protected:
  void startWith(std::int32_t number) { desktopCount = currentDesktop = number; }

  void tick(bool buttonDown) {
    // 0xFF80 has the 0x4000 bit set that isKeyDown tests; 0 has it clear.
    input_.states[kKeyMiddleButton] = buttonDown ? 0xFF80 : 0;
    handleTimerTick();
  }

  // The chords sent so far, read back from the six key events of each.
  std::vector<Chord> chords() const {
    std::vector<Chord> result;
    EXPECT_EQ(input_.sent.size() % 6, 0u);
    // Each chord is Ctrl down, left Windows down, arrow down and the three matching ups, so index
    // 2 of each group of six is the arrow.
    for (std::size_t i = 2; i < input_.sent.size(); i += 6) {
      result.push_back(input_.sent[i].virtualKey == kKeyLeft ? Chord::Left : Chord::Right);
    }
    return result;
  }

  testing::BindingReset reset_;
  testing::FakeInput input_;
};

TEST_F(DesktopToggle, HeldButtonAlternatesLeftAndRightFromTheLastDesktop) {
  startWith(2);
  tick(true);
  EXPECT_EQ(currentDesktop, 1);
  tick(true);
  EXPECT_EQ(currentDesktop, 2);
  tick(true);
  EXPECT_EQ(currentDesktop, 1);
  EXPECT_EQ(chords(), (std::vector<Chord>{Chord::Left, Chord::Right, Chord::Left}));
  EXPECT_EQ(input_.sent[0].virtualKey, static_cast<std::uint8_t>(kKeyControl));
  EXPECT_EQ(input_.sent[1].virtualKey, static_cast<std::uint8_t>(kKeyLeftWindows));
}

TEST_F(DesktopToggle, ButtonUpSendsNothingAndChangesNothing) {
  startWith(5);
  for (int i = 0; i < 100; ++i) tick(false);
  EXPECT_TRUE(input_.sent.empty());
  EXPECT_EQ(currentDesktop, 5);
  EXPECT_EQ(input_.stateQueries, 100);
}

TEST_F(DesktopToggle, FirstChordGoesLeftWhateverTheStoredNumber) {
  for (std::int32_t number : {1, 100, 0, -7, INT_MAX, INT_MIN}) {
    input_.sent.clear();
    startWith(number);
    tick(true);
    tick(true);
    EXPECT_EQ(chords(), (std::vector<Chord>{Chord::Left, Chord::Right})) << number;
    EXPECT_EQ(currentDesktop, number);
  }
}

// From INT_MIN a left chord wraps the index to INT_MAX; that now differs from the stored count, so
// the next chord goes right and steps back up to INT_MIN.
TEST_F(DesktopToggle, CountWrapsAtTheEndsOfTheRange) {
  startWith(INT_MIN);
  tick(true);
  EXPECT_EQ(currentDesktop, INT_MAX);
  tick(true);
  EXPECT_EQ(currentDesktop, INT_MIN);
}

// After one left chord the numbers differ, 2 and 3; setting both back to 3 makes the next chord go
// left again.
TEST_F(DesktopToggle, StartClickInTheUnequalPhaseMakesTheNextChordGoLeft) {
  startWith(3);
  tick(true);  // left: now unequal
  startWith(3);
  tick(true);
  EXPECT_EQ(chords(), (std::vector<Chord>{Chord::Left, Chord::Left}));
}

}  // namespace
}  // namespace deskflip::toggle
