/*
 * A test keyboard for the substitute's user32: GetKeyState returns the states that setKeyState
 * stored, and each keybd_event call is appended to the log that sentKeyEvents returns. All of them
 * share one static device, and resetInputDevice empties it between tests. keybd_event records only
 * and never changes a key state.
 */
#include "platform/substitute/input_device.h"

#include <array>

#include "platform/substitute/exports.h"
#include "platform/substitute/libraries.h"

namespace deskflip::substitute {
namespace {

struct InputDevice {
  // One state per virtual-key code 0 to 255, all zero at first.
  std::array<std::int16_t, 256> keyStates{};
  std::vector<KeyEvent> events;
};

InputDevice& device() {
  static InputDevice instance;
  return instance;
}

}  // namespace

void setKeyState(int virtualKey, std::int16_t state) {
  // at() throws std::out_of_range for codes outside 0 to 255; a negative code converts to a huge
  // index.
  device().keyStates.at(static_cast<std::size_t>(virtualKey)) = state;
}

const std::vector<KeyEvent>& sentKeyEvents() { return device().events; }

// The log reference from sentKeyEvents stays valid but is emptied.
void resetInputDevice() { device() = InputDevice{}; }

std::int16_t GetKeyState(std::int32_t virtualKey) {
  // Like the real one, only the low byte names the key.
  return device().keyStates[static_cast<std::uint8_t>(virtualKey)];
}

void keybd_event(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags, std::uintptr_t extraInfo) {
  device().events.push_back({virtualKey, scanCode, flags, extraInfo});
}

namespace {

// The substitute's user32: the table the binding loader searches, checked against the binding list.
constexpr std::string_view kCheckedLibrary = "user32";
constexpr SubstituteFunction kCheckedExports[] = {
    exportOf<&GetKeyState>("GetKeyState"),
    exportOf<&keybd_event>("keybd_event"),
};

// Rows of other libraries pass; each user32 row must be exported with its signature.
DESKFLIP_BINDINGS(DESKFLIP_SUBSTITUTE_EXPORT_CHECK)
static_assert(everyExportIsBound(kCheckedExports, kCheckedLibrary),
              "the substitute's user32 exports a function "
              "that no binding of user32 names");

}  // namespace

std::span<const SubstituteFunction> user32Functions() { return kCheckedExports; }

}  // namespace deskflip::substitute
