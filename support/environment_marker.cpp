/*
 * Sets environment variable `name` to `value`, or deletes it when `set` is false; returns 1 on
 * success, else 0.
 */
#include "support/environment_marker.h"

#include "runtime/bindings.h"

namespace deskflip::support {

std::int32_t setEnvVar(const char* name, const char* value, bool set) {
  const char* given = set ? value : nullptr;
  return runtime::callPlatformFunction<runtime::Binding::SetEnvironmentVariableA>(name, given) != 0 ? 1 : 0;
}

}  // namespace deskflip::support
