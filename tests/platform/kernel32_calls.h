#pragma once
// The bound functions called by name, through the program's bindings.
#include <cstdint>

#include "platform/win32.h"
#include "runtime/bindings.h"

namespace deskflip::testing {

template <runtime::Binding binding>
inline constexpr auto kernel32 = runtime::callPlatformFunction<binding>;

// A BOOL result.
inline bool succeeded(std::int32_t result) { return result != 0; }

inline std::uint32_t lastError() { return runtime::callPlatformFunction<runtime::Binding::GetLastError>(); }

inline constexpr Word kSizeFailure = ~Word{0};

}  // namespace deskflip::testing
