// The in-memory window system: windows, controls, timers on a test clock, icons and the tray.
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

#include "runtime/headless_window.h"
#include "runtime/memory.h"
#include "runtime/window_backend.h"
#include "runtime/window_host.h"
#include "runtime/window_runtime.h"

namespace deskflip::runtime {
namespace {

// The size asked of createIcon, kept so that the tray can report which icon size it was given.
struct HeadlessIcon {
  std::int32_t width;
  std::int32_t height;
};

// One process-wide state holds at most one window, its tray and the test clock. liveIcons is icons
// made minus icons destroyed, and failingIcons is how many of the next createIcon calls fail. The
// clock is in milliseconds and moves only through advanceTime. runLoop drains userActions, and
// loopRanDry records that it stopped because the queue ran out rather than on a quit.
struct HeadlessState {
  backend::Size screen{1024, 768};
  std::unique_ptr<headless::WindowState> window;
  headless::TrayState tray;
  int liveIcons = 0;
  int failingIcons = 0;
  std::vector<std::string> log;
  std::int64_t clock = 0;
  std::deque<std::function<void()>> userActions;
  bool quit = false;
  std::int32_t quitCode = 0;
  bool loopRanDry = false;
};

// Built on first use and kept for the whole process, so every test shares it until reset clears
// it.
HeadlessState& headlessState() {
  static HeadlessState instance;
  return instance;
}

headless::WindowState& asWindow(backend::NativeWindow window) { return *static_cast<headless::WindowState*>(window); }

void record(std::string entry) { headlessState().log.push_back(std::move(entry)); }

// Finds a unit by its id with a linear search, and returns units.size() when no unit has that id.
std::size_t unitIndex(const headless::WindowState& window, UnitId unit) {
  for (std::size_t index = 0; index < window.description->units.size(); ++index) {
    if (window.description->units[index].id == unit) return index;
  }
  return window.description->units.size();
}

// Reads four bytes least significant first: 28 00 00 00 gives 40. The top byte is widened before
// its shift so that it does not go into a signed int.
std::uint32_t readLittleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

namespace backend {

bool prepare() {
  record("prepare");
  return true;
}

void release() { record("release"); }

// A second window is refused while one exists. The outer rectangle takes the frame unit's size
// unscaled, controls start with their description texts (empty where none is given), and all
// timers start off.
NativeWindow createWindow(const WindowDescription& description, std::int32_t left, std::int32_t top) {
  HeadlessState& headless = headlessState();
  if (headless.window) return nullptr;
  auto window = std::make_unique<headless::WindowState>();
  window->description = &description;
  window->rect = {left, top, description.units[0].width, description.units[0].height};
  window->controls.resize(description.units.size());
  for (std::size_t index = 0; index < description.units.size(); ++index) {
    if (description.units[index].text != nullptr) window->controls[index].text = description.units[index].text;
  }
  window->timerPeriods.assign(description.units.size(), 0);
  window->nextTicks.assign(description.units.size(), 0);
  headless.window = std::move(window);
  record("create " + std::to_string(left) + " " + std::to_string(top));
  return headless.window.get();
}

// Both dispatches run while the window state still exists, since the run time reads it from them.
// Only afterwards is it freed.
void destroyWindow(NativeWindow window) {
  record("destroy");
  dispatch::willBeDestroyed(window);
  dispatch::destroyed(window);
  headlessState().window.reset();
}

// The screen has no taskbar and every scale is 96 DPI: the descriptions' sizes as they are.
Size outerSizeOnPrimary(const WindowDescription& description) {
  return {description.units[0].width, description.units[0].height};
}

Size primaryScreenSize() { return headlessState().screen; }

Rect windowRect(NativeWindow window) { return asWindow(window).rect; }

bool isVisible(NativeWindow window) { return asWindow(window).visible; }

// Activation follows visibility, as the Win32 show activates a window it shows.
void show(NativeWindow window, bool visible) {
  headless::WindowState& state = asWindow(window);
  state.visible = visible;
  state.active = visible;
  record(visible ? "show" : "hide");
}

bool isMinimizedOrMaximized(NativeWindow window) { return asWindow(window).minimized || asWindow(window).maximized; }

// Any placement other than minimised or maximised clears both flags and counts as a restore.
void showState(NativeWindow window, std::int32_t placement) {
  headless::WindowState& state = asWindow(window);
  state.minimized = placement == placement::kMinimised;
  state.maximized = placement == placement::kMaximised;
  record(state.minimized ? "minimise" : state.maximized ? "maximise" : "restore");
}

void move(NativeWindow window, std::int32_t left, std::int32_t top) {
  asWindow(window).rect.left = left;
  asWindow(window).rect.top = top;
  record("move " + std::to_string(left) + " " + std::to_string(top));
}

// The first tick is one period after the current clock: at clock 500 with period 1000 it falls at
// 1500. A period of 0 makes advanceTime skip the unit.
void setTimer(NativeWindow window, std::size_t unit, std::uint32_t period) {
  headless::WindowState& state = asWindow(window);
  state.timerPeriods[unit] = period;
  state.nextTicks[unit] = headlessState().clock + period;
  record(period == 0 ? "timer stop" : "timer " + std::to_string(period));
}

// Empty text gives null, as the interface requires. The block includes the NUL, and the caller
// frees it.
char* copyText(NativeWindow window, std::size_t unit) {
  const std::string& text = asWindow(window).controls[unit].text;
  if (text.empty()) return nullptr;
  auto* copy = static_cast<char*>(allocateMemory(static_cast<std::int32_t>(text.size() + 1)));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Any new text drops a selection that selectAllAndFocus made.
void setText(NativeWindow window, std::size_t unit, const char* text) {
  asWindow(window).controls[unit].text = text;
  asWindow(window).controls[unit].allSelected = false;
}

bool isEnabledAndVisible(NativeWindow window, std::size_t unit) {
  const headless::ControlState& control = asWindow(window).controls[unit];
  return control.enabled && control.visible;
}

void selectAllAndFocus(NativeWindow window, std::size_t unit) {
  asWindow(window).controls[unit].allSelected = true;
  asWindow(window).focusedUnit = static_cast<std::int32_t>(unit);
}

// An icon can be made from a bitmap image whose header agrees with the size asked for, or from a PNG image.
NativeIcon createIcon(std::span<const std::uint8_t> image, std::int32_t width, std::int32_t height) {
  HeadlessState& headless = headlessState();
  // The next failingIcons calls fail before the image is looked at: after failIconCreation(2), two
  // calls return null.
  if (headless.failingIcons > 0) {
    --headless.failingIcons;
    return nullptr;
  }
  static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
  const bool png = image.size() >= 4 && std::memcmp(image.data(), kPngSignature, 4) == 0;
  // The bitmap header must be 40 bytes long, and its height field must be twice the height because
  // an icon image stacks its colour and mask rows.
  const bool bitmap = image.size() >= 40 && readLittleEndian32(image, 0) == 40 &&
                      static_cast<std::int32_t>(readLittleEndian32(image, 4)) == width &&
                      static_cast<std::int32_t>(readLittleEndian32(image, 8)) == 2 * height;
  if (!png && !bitmap) return nullptr;
  ++headless.liveIcons;
  return new HeadlessIcon{width, height};
}

void destroyIcon(NativeIcon icon) {
  if (icon == nullptr) return;
  --headlessState().liveIcons;
  delete static_cast<HeadlessIcon*>(icon);
}

namespace {
// Keeps the tip up to its first NUL, or the whole field when it has none. The icon's size is read
// from the HeadlessIcon that createIcon made.
bool showInTray(const char* action, NativeIcon icon, const char (&tip)[kTrayTipFieldSize]) {
  headless::TrayState& tray = headlessState().tray;
  tray.present = true;
  tray.icon = icon;
  tray.tip.assign(tip, strnlen(tip, kTrayTipFieldSize));
  tray.iconWidth = static_cast<HeadlessIcon*>(icon)->width;
  tray.iconHeight = static_cast<HeadlessIcon*>(icon)->height;
  record(action);
  return true;
}
}  // namespace

bool trayAdd(NativeWindow, NativeIcon icon, const char (&tip)[kTrayTipFieldSize]) {
  if (headlessState().tray.present) return false;  // the system refuses a second icon with the same identifier
  return showInTray("tray add", icon, tip);
}

// Modifying fails when there is no icon, so the run time must add one first.
bool trayModify(NativeWindow, NativeIcon icon, const char (&tip)[kTrayTipFieldSize]) {
  if (!headlessState().tray.present) return false;
  return showInTray("tray modify", icon, tip);
}

// Every tray field goes back to its default, present included.
void trayDelete(NativeWindow) {
  headlessState().tray = {};
  record("tray delete");
}

// Runs the queued actions in order until one posts a quit. If the queue empties first, it returns
// 0 and sets loopRanDry. quit is cleared on entry, so an earlier postQuit does not end this loop.
std::int32_t runLoop() {
  HeadlessState& headless = headlessState();
  headless.quit = false;
  while (!headless.quit) {
    if (headless.userActions.empty()) {
      headless.loopRanDry = true;
      return 0;
    }
    std::function<void()> action = std::move(headless.userActions.front());
    headless.userActions.pop_front();
    action();
  }
  return headless.quitCode;
}

void postQuit(std::int32_t code) {
  headlessState().quit = true;
  headlessState().quitCode = code;
  record("quit " + std::to_string(code));
}

// No other launch exists in memory, so nothing is forwarded.
bool forwardToRunningInstance() { return false; }

}  // namespace backend

namespace headless {

// The window is destroyed through destroyWindow, so its dispatches run before the run time itself
// is reset. liveIcons is not cleared, so an icon count carries over from one reset to the next.
void reset() {
  while (headlessState().window) backend::destroyWindow(headlessState().window.get());
  resetWindowRuntimeForTesting();
  HeadlessState& headless = headlessState();
  headless.screen = {1024, 768};
  headless.tray = {};
  headless.failingIcons = 0;
  headless.log.clear();
  headless.clock = 0;
  headless.userActions.clear();
  headless.quit = false;
  headless.quitCode = 0;
  headless.loopRanDry = false;
}

void setScreenSize(std::int32_t width, std::int32_t height) { headlessState().screen = {width, height}; }
WindowState* window() { return headlessState().window.get(); }
const TrayState& tray() { return headlessState().tray; }
int liveIcons() { return headlessState().liveIcons; }
void failIconCreation(int count) { headlessState().failingIcons = count; }
const std::vector<std::string>& log() { return headlessState().log; }

// Without a window, clicks, spins, typing and tray notifications do nothing.
void click(UnitId unit) {
  if (WindowState* state = window()) dispatch::click(state, unitIndex(*state, unit));
}

void spin(UnitId editBox, std::int32_t delta) {
  if (WindowState* state = window()) dispatch::spin(state, unitIndex(*state, editBox), delta);
}

// Typing into a read-only box is ignored. No event is dispatched, because the text is read only
// when the run time copies it.
void typeInto(UnitId editBox, const std::string& text) {
  WindowState* state = window();
  if (state == nullptr) return;
  const std::size_t index = unitIndex(*state, editBox);
  if (!state->description->units[index].readOnly) state->controls[index].text = text;
}

// Mouse notifications only arrive while a tray icon is present, as with the real shell.
void trayNotify(std::uint32_t notification) {
  if (WindowState* state = window(); state != nullptr && headlessState().tray.present) {
    dispatch::trayNotification(state, notification);
  }
}

void closeWindow() {
  if (WindowState* state = window()) backend::destroyWindow(state);
}

// Changes the flags directly, as a user would, with no log entry, unlike showState.
void minimize() {
  if (WindowState* state = window()) {
    state->minimized = true;
    state->maximized = false;
    state->active = false;
  }
}

void maximize() {
  if (WindowState* state = window()) {
    state->maximized = true;
    state->minimized = false;
  }
}

// The tray is emptied first, so the run time's new trayAdd succeeds instead of being refused as a
// duplicate.
void restartTaskbar() {
  headlessState().tray = {};
  if (WindowState* state = window()) dispatch::taskbarCreated(state);
}

// Time moves one millisecond at a time, so every tick lands in order. With a 250 ms timer set at
// 0, advancing 1000 dispatches at 250, 500, 750 and 1000, four calls in all. The clock still moves
// when there is no window.
void advanceTime(std::int64_t milliseconds) {
  HeadlessState& headless = headlessState();
  const std::int64_t end = headless.clock + milliseconds;
  while (headless.clock < end) {
    ++headless.clock;
    WindowState* state = window();
    if (state == nullptr) continue;
    for (std::size_t unit = 0; unit < state->timerPeriods.size(); ++unit) {
      if (state->timerPeriods[unit] == 0 || state->nextTicks[unit] > headless.clock) continue;
      state->nextTicks[unit] = headless.clock + state->timerPeriods[unit];
      dispatch::periodic(state, unit);
      if (window() != state) break;  // the tick ended the window
    }
  }
}

std::int64_t now() { return headlessState().clock; }

// Actions run only inside runLoop, in the order they were queued.
void queueUserAction(std::function<void()> action) { headlessState().userActions.push_back(std::move(action)); }
// Stays set until reset, even through later runs of runLoop.
bool loopRanDry() { return headlessState().loopRanDry; }

}  // namespace headless
}  // namespace deskflip::runtime
