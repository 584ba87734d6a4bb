// Resolving bindings on Linux, over the substitute platform's libraries. Their functions have exactly the
// signatures of the binding list (checked where each library's table is defined), so a call goes straight to them.
#include "platform/substitute/libraries.h"
#include "runtime/native_target.h"

namespace deskflip::runtime {

NativeTarget resolveNativeTarget(const char* library, const char* function) {
  return substitute::findFunction(library, function);
}

}  // namespace deskflip::runtime
