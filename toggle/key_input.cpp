/*
 * Wraps the platform's keyboard calls: isKeyDown reads GetKeyState through testBit, and
 * sendKeyChord presses and then releases keys with keybd_event, always with scan code 0 and extra
 * info 0.
 */
#include "toggle/key_input.h"

#include "platform/win32.h"
#include "runtime/bindings.h"

namespace deskflip::toggle {
namespace {

using runtime::Binding;
using runtime::callPlatformFunction;

constexpr std::int32_t kPressedBitPosition = 15;  // the bit of value 0x4000

void sendKeyEvent(std::int32_t virtualKey, std::uint32_t flags) {
  callPlatformFunction<Binding::keybd_event>(static_cast<std::uint8_t>(virtualKey), std::uint8_t{0}, flags,
                                             std::uintptr_t{0});
}

}  // namespace

// Position p tests bit p-1, every position of 1 or less tests bit 0, and any position over 64
// returns 0; for example, 0x4000 at 15 is shifted by 14 and gives 1.
std::int32_t testBit(std::int64_t value, std::int32_t position) {
  if (position > 64) return 0;
  const int bit = position <= 1 ? 0 : position - 1;
  return static_cast<std::int32_t>((static_cast<std::uint64_t>(value) >> bit) & 1U);
}

std::int32_t isKeyDown(std::int32_t virtualKey) {
  // Narrowing to 16 bits and then widening sign-extends the state, so 0x8000 turns negative but
  // its bit 14 stays 0.
  const auto state = static_cast<std::int16_t>(callPlatformFunction<Binding::GetKeyState>(virtualKey));
  return testBit(std::int64_t{state}, kPressedBitPosition);
}

// Presses modifier3, modifier2, modifier1 and key, then releases them in the same order; a zero
// modifier2 or modifier3 is skipped, but modifier1 never is.
void sendKeyChord(std::int32_t key, std::int32_t modifier1, std::int32_t modifier2, std::int32_t modifier3) {
  if (modifier3 != 0) sendKeyEvent(modifier3, 0);
  if (modifier2 != 0) sendKeyEvent(modifier2, 0);
  sendKeyEvent(modifier1, 0);
  sendKeyEvent(key, 0);
  if (modifier3 != 0) sendKeyEvent(modifier3, platform::kKeyEventKeyUp);
  if (modifier2 != 0) sendKeyEvent(modifier2, platform::kKeyEventKeyUp);
  sendKeyEvent(modifier1, platform::kKeyEventKeyUp);
  sendKeyEvent(key, platform::kKeyEventKeyUp);
}

}  // namespace deskflip::toggle
