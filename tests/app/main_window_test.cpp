// The main window and its handlers over the in-memory window system: what the user sees and what each control,
// the timer and the tray icon do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/app_texts.h"
#include "app/main_window.h"
#include "platform/win32.h"
#include "runtime/exit_hooks.h"
#include "runtime/headless_window.h"
#include "runtime/memory.h"
#include "runtime/window_runtime.h"
#include "tests/common/binding_fakes.h"
#include "toggle/desktop_toggle.h"

namespace deskflip::app {
namespace {

using platform::kKeyMiddleButton;

namespace headless = runtime::headless;
namespace property = runtime::property;
using runtime::dispatch::kContextMenu;
using runtime::dispatch::kLeftButtonDoubleClick;
using runtime::dispatch::kLeftButtonUp;
using runtime::dispatch::kRightButtonUp;

// Index of the timer in the headless window's timerPeriods.
constexpr std::size_t kTimerIndex = 1;
// Index of the edit box among the headless controls; the buttons sit at 2 and 3 and the label at
// 5.
constexpr std::size_t kEditIndex = 4;

// Each test starts from a fresh headless window system with both desktop counters at zero,
// installs the program's windows and loads the main window. The window and its tray icon therefore
// already exist when the test body runs.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    // Cleared before loading because a start click writes the box's number into both counters.
    toggle::desktopCount = toggle::currentDesktop = 0;
    runtime::setProgramWindows(programWindows());
    runtime::prepareRuntime();
    runtime::loadStartWindow(kMainWindow);
  }
  void TearDown() override {
    headless::reset();
    runtime::clearExitHooks();
  }

  // Dereferences without a check, so it is only usable while the window exists; after closeWindow,
  // headless::window() is null.
  headless::WindowState& window() { return *headless::window(); }
  std::uint32_t timerPeriod() { return window().timerPeriods[kTimerIndex]; }
  std::string boxText() { return window().controls[kEditIndex].text; }
  void setBoxText(const std::string& text) { window().controls[kEditIndex].text = text; }
  // Log entries since the mark.
  std::vector<std::string> logSince(std::size_t mark) {
    // A mark is a log size taken earlier. The copy holds only entries appended after it, so a test
    // can assert that an action logged nothing, or exactly a given sequence.
    return {headless::log().begin() + static_cast<std::ptrdiff_t>(mark), headless::log().end()};
  }

  testing::BindingReset bindings_;
  testing::FakeInput input_;
};

// The expected origin comes from a 1024 x 768 screen with integer halving: (1024 - 365) / 2 = 659
// / 2 = 329 and (768 - 233) / 2 = 535 / 2 = 267. The tray icon must be added before the window is
// shown, and the timer starts stopped.
TEST_F(MainWindow, StartsCentredVisibleWithTheTrayIconAddedBeforeItIsShown) {
  EXPECT_EQ(window().rect.left, (1024 - 365) / 2);
  EXPECT_EQ(window().rect.top, (768 - 233) / 2);
  EXPECT_EQ(window().rect.width, 365);
  EXPECT_EQ(window().rect.height, 233);
  EXPECT_TRUE(window().visible);
  const auto& log = headless::log();
  const auto trayAdded = std::find(log.begin(), log.end(), "tray add");
  ASSERT_NE(trayAdded, log.end());
  EXPECT_NE(std::find(trayAdded, log.end(), "show"), log.end());
  EXPECT_EQ(headless::tray().tip, texts::kTrayTip);
  EXPECT_EQ(headless::tray().iconWidth, 32);
  EXPECT_EQ(headless::tray().iconHeight, 32);
  EXPECT_EQ(timerPeriod(), 0u);
}

// Rebuilds the window on a 1023 x 767 screen. It gives the same origin as the default screen: 658
// / 2 = 329 and 534 / 2 = 267.
TEST_F(MainWindow, CentringUsesTruncatingDivisionOnOddScreens) {
  headless::reset();
  headless::setScreenSize(1023, 767);
  runtime::prepareRuntime();
  runtime::loadStartWindow(kMainWindow);
  EXPECT_EQ(window().rect.left, 329);  // (1023 - 365) / 2
  EXPECT_EQ(window().rect.top, 267);   // (767 - 233) / 2
}

TEST_F(MainWindow, ControlsCarryTheirTexts) {
  EXPECT_EQ(window().controls[2].text, texts::kStopButtonText);
  EXPECT_EQ(window().controls[3].text, texts::kStartButtonText);
  EXPECT_EQ(boxText(), "2");
  EXPECT_EQ(window().controls[5].text, texts::kLabelText);
}

// Start reads the box as a number into both desktopCount and currentDesktop, sets the 50 ms period
// and hides the window.
TEST_F(MainWindow, StartClickStartsTheTimerHandsOverTheNumberAndHides) {
  setBoxText("7");
  headless::click(kStartButton);
  EXPECT_EQ(timerPeriod(), 50u);
  EXPECT_EQ(toggle::desktopCount, 7);
  EXPECT_EQ(toggle::currentDesktop, 7);
  EXPECT_FALSE(window().visible);
}

// The nonzero counters set first show that the empty box really writes 0, rather than leaving them
// alone.
TEST_F(MainWindow, AnEmptyBoxGivesZero) {
  toggle::desktopCount = toggle::currentDesktop = 5;
  setBoxText("");
  headless::click(kStartButton);
  EXPECT_EQ(toggle::desktopCount, 0);
  EXPECT_EQ(toggle::currentDesktop, 0);
}

// 0xFF80 sets the high-order bit of the middle button's state, which reads as held. Nothing is
// sent at 49 ms; at 50 ms one chord of six events goes out and currentDesktop becomes 1. Each
// further tick with the button held adds six events and one desktop.
TEST_F(MainWindow, TheTimerTicksEveryFiftyMillisecondsAndFlipsOnTheMiddleButton) {
  headless::click(kStartButton);
  input_.states[kKeyMiddleButton] = 0xFF80;
  headless::advanceTime(49);
  EXPECT_TRUE(input_.sent.empty());
  headless::advanceTime(1);
  EXPECT_EQ(input_.sent.size(), 6u);  // one chord
  EXPECT_EQ(toggle::currentDesktop, 1);
  headless::advanceTime(50);
  EXPECT_EQ(input_.sent.size(), 12u);
  EXPECT_EQ(toggle::currentDesktop, 2);
}

TEST_F(MainWindow, ASecondStartClickKeepsTheRunningTimerAndReadsTheBoxAgain) {
  headless::click(kStartButton);
  // The tray click shows the window again, so the second start has something to hide.
  headless::trayNotify(kLeftButtonUp);
  headless::advanceTime(30);
  const std::size_t mark = headless::log().size();
  setBoxText("4");
  headless::click(kStartButton);
  // rfind at position 0 is a prefix test: no entry may begin with "timer".
  for (const std::string& entry : logSince(mark)) EXPECT_EQ(entry.rfind("timer", 0), std::string::npos) << entry;
  EXPECT_EQ(toggle::desktopCount, 4);
  EXPECT_FALSE(window().visible);
  // Not restarted: the tick still comes 50 ms after the first start.
  input_.states[kKeyMiddleButton] = 0xFF80;
  // The timer started at 0 and 30 ms have passed, so 20 more reach the first 50 ms tick. A
  // restarted timer would not tick until 80.
  headless::advanceTime(20);
  EXPECT_EQ(input_.sent.size(), 6u);
}

// After stop, no chord is sent even 500 ms later with the button held. A second stop, made while
// the tray click has shown the window, logs nothing and leaves the window visible.
TEST_F(MainWindow, StopClickStopsTheTimerAndChangesNothingWhenStopped) {
  headless::click(kStartButton);
  headless::click(kStopButton);
  EXPECT_EQ(timerPeriod(), 0u);
  input_.states[kKeyMiddleButton] = 0xFF80;
  headless::advanceTime(500);
  EXPECT_TRUE(input_.sent.empty());

  headless::trayNotify(kLeftButtonUp);
  const std::size_t mark = headless::log().size();
  headless::click(kStopButton);
  EXPECT_TRUE(logSince(mark).empty());
  EXPECT_TRUE(window().visible);
}

// A negative period is stored as 0, meaning stopped. Setting the period it already has logs
// nothing. Going from 50 to -1 logs exactly one "timer stop".
TEST_F(MainWindow, TimerPeriodRules) {
  runtime::setProperty(kMainWindow, kTimer, property::kTimerPeriod, -20);  // counts as 0: already stopped
  EXPECT_EQ(runtime::getProperty(kMainWindow, kTimer, property::kTimerPeriod), 0);
  runtime::setProperty(kMainWindow, kTimer, property::kTimerPeriod, 50);
  const std::size_t mark = headless::log().size();
  runtime::setProperty(kMainWindow, kTimer, property::kTimerPeriod, 50);
  EXPECT_TRUE(logSince(mark).empty());
  runtime::setProperty(kMainWindow, kTimer, property::kTimerPeriod, -1);
  EXPECT_EQ(timerPeriod(), 0u);
  EXPECT_EQ(logSince(mark), std::vector<std::string>{"timer stop"});
}

// The left-button-up notification shows and activates the hidden window and centres it again,
// moving it from left 5 back to 329.
TEST_F(MainWindow, TrayClickShowsAHiddenWindowCentredAndActive) {
  headless::click(kStartButton);
  window().rect.left = 5;  // the user had moved it
  headless::trayNotify(kLeftButtonUp);
  EXPECT_TRUE(window().visible);
  EXPECT_TRUE(window().active);
  EXPECT_EQ(window().rect.left, 329);
  EXPECT_EQ(window().rect.top, 267);
}

TEST_F(MainWindow, TrayClickRestoresAMinimisedWindowThenCentresIt) {
  headless::minimize();
  const std::size_t mark = headless::log().size();
  headless::trayNotify(kLeftButtonUp);
  EXPECT_FALSE(window().minimized);
  EXPECT_EQ(logSince(mark), (std::vector<std::string>{"show", "restore"}));  // already centred: not moved
}

// A shown window already at the centre produces no log entry beginning with "move".
TEST_F(MainWindow, TrayClickOnAVisibleCentredWindowMovesNothing) {
  const std::size_t mark = headless::log().size();
  headless::trayNotify(kLeftButtonUp);
  for (const std::string& entry : logSince(mark)) EXPECT_EQ(entry.rfind("move", 0), std::string::npos);
}

// While hidden, kCentred is stored but the window stays at left 0. Values above the range read
// back as kMaximised and values below as kNormal. Once the window is visible, setting 7 maximises
// it.
TEST_F(MainWindow, PlacementActsOnlyWhileVisibleAndIsClamped) {
  runtime::setProperty(kMainWindow, kWindowUnit, property::kVisible, 0);
  window().rect.left = 0;
  runtime::setProperty(kMainWindow, kWindowUnit, property::kPlacement, runtime::placement::kCentred);
  EXPECT_EQ(window().rect.left, 0);
  EXPECT_EQ(runtime::getProperty(kMainWindow, kWindowUnit, property::kPlacement), runtime::placement::kCentred);
  runtime::setProperty(kMainWindow, kWindowUnit, property::kPlacement, 9);
  EXPECT_EQ(runtime::getProperty(kMainWindow, kWindowUnit, property::kPlacement), runtime::placement::kMaximised);
  runtime::setProperty(kMainWindow, kWindowUnit, property::kPlacement, -4);
  EXPECT_EQ(runtime::getProperty(kMainWindow, kWindowUnit, property::kPlacement), runtime::placement::kNormal);
  runtime::setProperty(kMainWindow, kWindowUnit, property::kVisible, 1);
  runtime::setProperty(kMainWindow, kWindowUnit, property::kPlacement, 7);
  EXPECT_TRUE(window().maximized);
}

TEST_F(MainWindow, TrayOperationsFromNotifications) {
  struct Case {
    std::uint32_t notification;
    std::int32_t operation;
  };
  namespace operation = runtime::tray_operation;
  // Button-up, double-click and context-menu notifications map to operations; the raw press and
  // move codes map to kNone.
  const Case cases[] = {{kLeftButtonUp, operation::kClick},
                        {kLeftButtonDoubleClick, operation::kDoubleClick},
                        {kRightButtonUp, operation::kRightClick},
                        {kContextMenu, operation::kRightClick},
                        {0x0201, operation::kNone} /* left press */,
                        {0x0200, operation::kNone} /* move */,
                        {0x0204, operation::kNone} /* right press */};
  for (const Case& c : cases) EXPECT_EQ(runtime::dispatch::trayOperationFor(c.notification), c.operation);
}

// Right click, context menu, kNone and values outside the operations (-1, 42) given straight to
// handleTrayEvent all log nothing and leave the hidden window hidden.
TEST_F(MainWindow, RightClickAndOtherOperationsDoNothing) {
  headless::click(kStartButton);
  const std::size_t mark = headless::log().size();
  headless::trayNotify(kRightButtonUp);
  headless::trayNotify(kContextMenu);
  handleTrayEvent(runtime::tray_operation::kNone);
  handleTrayEvent(-1);
  handleTrayEvent(42);
  EXPECT_TRUE(logSince(mark).empty());
  EXPECT_FALSE(window().visible);
}

TEST_F(MainWindow, SpinStepsTheBoxSelectsItAndFocusesIt) {
  struct Case {
    const char* from;
    std::int32_t delta;
    const char* to;
  };
  // The number wraps within 1 to 100: 100 + 1 gives 1 and 1 - 1 gives 100. " 12x" is read as 12,
  // so +1 gives 13.
  const Case cases[] = {{"2", +1, "3"}, {"100", +1, "1"}, {"1", -1, "100"}, {"2", -1, "1"}, {" 12x", +1, "13"}};
  for (const Case& c : cases) {
    setBoxText(c.from);
    // Focus is cleared first so that the move of focus to the box is observed.
    window().focusedUnit = -1;
    headless::spin(kEditBox, c.delta);
    EXPECT_EQ(boxText(), c.to) << c.from;
    EXPECT_TRUE(window().controls[kEditIndex].allSelected);
    EXPECT_EQ(window().focusedUnit, static_cast<std::int32_t>(kEditIndex));
  }
}

// A disabled box ignores the spin and keeps its starting 2.
TEST_F(MainWindow, SpinDoesNothingWhileTheBoxIsDisabled) {
  window().controls[kEditIndex].enabled = false;
  headless::spin(kEditBox, +1);
  EXPECT_EQ(boxText(), "2");
}

// Typed text does not reach the box, which keeps 2.
TEST_F(MainWindow, TypingIntoTheBoxChangesNothing) {
  headless::typeInto(kEditBox, "55");
  EXPECT_EQ(boxText(), "2");
}

// Each read returns a separate block, so the caller frees every one with runtime::freeMemory. An
// empty box gives null, not an empty string.
TEST_F(MainWindow, ContentIsANewBlockAndNoneWhenEmpty) {
  char* first = runtime::getTextProperty(kMainWindow, kEditBox, property::kEditContent);
  char* second = runtime::getTextProperty(kMainWindow, kEditBox, property::kEditContent);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_STREQ(first, "2");
  runtime::freeMemory(first);
  runtime::freeMemory(second);
  setBoxText("");
  EXPECT_EQ(runtime::getTextProperty(kMainWindow, kEditBox, property::kEditContent), nullptr);
}

// Closing destroys the window, removes the tray icon and leaves no live icon. The log must show
// "timer stop" before "tray delete".
TEST_F(MainWindow, ClosingStopsTheTimerRemovesTheTrayIconAndDestroysTheIcon) {
  headless::click(kStartButton);
  headless::closeWindow();
  EXPECT_EQ(headless::window(), nullptr);
  EXPECT_FALSE(headless::tray().present);
  EXPECT_EQ(headless::liveIcons(), 0);
  const auto& log = headless::log();
  const auto stopped = std::find(log.begin(), log.end(), "timer stop");
  ASSERT_NE(stopped, log.end());
  EXPECT_NE(std::find(stopped, log.end(), "tray delete"), log.end());
}

// Setting an icon while one is present logs a modify rather than an add. The new handle replaces
// the old one, which is destroyed, so one icon stays live.
TEST_F(MainWindow, SettingTheIconAgainReplacesItAndDestroysTheOldOne) {
  const auto before = headless::tray().icon;
  EXPECT_EQ(runtime::setTrayIcon(kMainWindow, fishIconBytes(), "x"), 1);
  EXPECT_EQ(headless::log().back(), "tray modify");
  EXPECT_NE(headless::tray().icon, before);
  EXPECT_EQ(headless::tray().tip, "x");
  EXPECT_EQ(headless::liveIcons(), 1);
}

TEST_F(MainWindow, BytesThatGiveNoIconRemoveTheTrayIcon) {
  // Seven bytes that form no icon make the call return 0 and remove the existing tray icon.
  const std::uint8_t notAnIcon[] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(runtime::setTrayIcon(kMainWindow, notAnIcon, "x"), 0);
  EXPECT_FALSE(headless::tray().present);
  EXPECT_EQ(headless::liveIcons(), 0);
  // The program goes on; a later good icon is added again.
  EXPECT_EQ(runtime::setTrayIcon(kMainWindow, fishIconBytes(), "y"), 1);
  EXPECT_TRUE(headless::tray().present);
}

// With one failed creation the call still returns 1. With two failures it returns 0 and the tray
// icon is removed.
TEST_F(MainWindow, AnIconThatFailsOnceIsMadeOnTheSecondTry) {
  headless::failIconCreation(1);
  EXPECT_EQ(runtime::setTrayIcon(kMainWindow, fishIconBytes(), "x"), 1);
  headless::failIconCreation(2);
  EXPECT_EQ(runtime::setTrayIcon(kMainWindow, fishIconBytes(), "x"), 0);
  EXPECT_FALSE(headless::tray().present);
}

// After the taskbar restarts, the icon is present again with the original tip.
TEST_F(MainWindow, ARestartedTaskbarGetsTheTrayIconAgain) {
  headless::restartTaskbar();
  EXPECT_TRUE(headless::tray().present);
  EXPECT_EQ(headless::tray().tip, texts::kTrayTip);
}

}  // namespace
}  // namespace deskflip::app
