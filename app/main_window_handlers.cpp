// What the window's buttons, tray icon and lifecycle do.
#include "app/app_texts.h"
#include "app/fault_injection.h"
#include "app/main_window.h"
#include "runtime/memory.h"
#include "runtime/program_end.h"
#include "runtime/text_to_integer.h"
#include "runtime/window_runtime.h"
#include "toggle/desktop_toggle.h"

namespace deskflip::app {

using runtime::setProperty;
namespace property = runtime::property;

void handleWindowCreated() {
  runtime::setTrayIcon(kMainWindow, fishIconBytes(), texts::kTrayTip);
  // Runs after the tray icon is set. Without DESKFLIP_FAULT it only writes the optional start-up
  // trace and returns.
  triggerInjectedFault();
}

void handleStartClick() {
  setProperty(kMainWindow, kTimer, property::kTimerPeriod, kTickPeriodMs);
  // The text may come back null and is owned by the caller: it is converted, with an empty text in
  // place of null, and then freed.
  char* content = runtime::getTextProperty(kMainWindow, kEditBox, property::kEditContent);
  const std::int32_t lastDesktop = runtime::textToInteger(content != nullptr ? content : "");
  if (content != nullptr) runtime::freeMemory(content);
  // Both toggle counters take the box's number: with "2", desktopCount and currentDesktop both
  // become 2.
  toggle::desktopCount = lastDesktop;
  toggle::currentDesktop = lastDesktop;
  // The window hides only after the timer is running, and a tray click shows it again.
  setProperty(kMainWindow, kWindowUnit, property::kVisible, 0);
}

void handleStopClick() { setProperty(kMainWindow, kTimer, property::kTimerPeriod, 0); }

void handleTrayEvent(std::int32_t operation) {
  if (operation == runtime::tray_operation::kClick) {
    setProperty(kMainWindow, kWindowUnit, property::kVisible, 1);
    setProperty(kMainWindow, kWindowUnit, property::kPlacement, runtime::placement::kCentred);
  } else if (operation == runtime::tray_operation::kDoubleClick) {
    setProperty(kMainWindow, kTimer, property::kTimerPeriod, 0);
    runtime::endProgram(0);
  }
}

void handleWindowClosing() { setProperty(kMainWindow, kTimer, property::kTimerPeriod, 0); }

}  // namespace deskflip::app
