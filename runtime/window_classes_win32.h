#pragma once
// Names and numbers the run time's windows are known by: to a second launch of the program that looks for the
// first, and to the tests that drive them.
#include <windows.h>

#include <cstddef>
#include <optional>

#include "runtime/window_description.h"

namespace deskflip::runtime {

inline constexpr char kMainWindowClass[] = "deskflip.window";
inline constexpr char kOwnerWindowClass[] = "deskflip.owner";
// Sent by a second launch to the running program's window: come forward, shown and centred.
inline constexpr UINT kShowRunningInstanceMessage = WM_APP + 101;

// The window's one tray icon and the message that brings its mouse notifications.
inline constexpr UINT kTrayIconId = 100;
inline constexpr UINT kTrayMessage = WM_APP + 100;

// A control's identifier (GetDlgCtrlID), and its timer's: this number plus its unit's index in the description.
inline constexpr int kFirstControlId = 1000;

inline int controlIdOfIndex(std::size_t unitIndex) { return kFirstControlId + static_cast<int>(unitIndex); }

// The control identifier of the unit `unit` of a window built from `description`; none for an unknown unit.
inline std::optional<int> controlIdOf(const WindowDescription& description, UnitId unit) {
  for (std::size_t index = 0; index < description.units.size(); ++index) {
    if (description.units[index].id == unit) return controlIdOfIndex(index);
  }
  return std::nullopt;
}

}  // namespace deskflip::runtime
