/*
 * Turns each timer tick with the middle button held into a Ctrl plus left Windows plus arrow
 * chord. The chord goes left while currentDesktop equals desktopCount, stepping currentDesktop
 * down one; otherwise it goes right, stepping it up one. Held ticks therefore alternate left and
 * right.
 */
#include "toggle/desktop_toggle.h"

#include "platform/win32.h"
#include "toggle/key_input.h"

namespace deskflip::toggle {

std::int32_t desktopCount = 0;
std::int32_t currentDesktop = 0;

namespace {

// One step of the tracked index, wrapping modulo 2^32 (signed overflow would be undefined).
std::int32_t stepped(std::int32_t index, std::int32_t step) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(index) + static_cast<std::uint32_t>(step));
}

}  // namespace

void handleTimerTick() {
  if (isKeyDown(platform::kKeyMiddleButton) == 0) return;
  if (currentDesktop == desktopCount) {
    sendKeyChord(platform::kKeyLeft, platform::kKeyLeftWindows, platform::kKeyControl);
    currentDesktop = stepped(currentDesktop, -1);
  } else {
    sendKeyChord(platform::kKeyRight, platform::kKeyLeftWindows, platform::kKeyControl);
    currentDesktop = stepped(currentDesktop, +1);
  }
}

}  // namespace deskflip::toggle
