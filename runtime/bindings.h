#pragma once
// The program's platform-function bindings: every Win32 function the program calls by name, in the order of the
// binding list (runtime/binding_list.h), each resolved from its library at its first call and cached from then
// on. A call names its binding and passes the function's own arguments, so an argument list that does not fit the
// function does not compile:
//
//   callPlatformFunction<Binding::HeapAlloc>(heap, flags, size)
//
// Once resolved, a call costs one load, one test and the call itself (on x86-32 through a thunk that checks the
// stack): about what a direct call of the export costs.
#include <atomic>
#include <cstddef>

#include "runtime/binding_list.h"
#include "runtime/native_target.h"

namespace deskflip::runtime {

#define DESKFLIP_BINDING_ENUMERATOR(index, function, library, result, parameters) function = index,
enum class Binding : int { DESKFLIP_BINDINGS(DESKFLIP_BINDING_ENUMERATOR) };
#undef DESKFLIP_BINDING_ENUMERATOR

#define DESKFLIP_BINDING_ONE(index, function, library, result, parameters) +1
inline constexpr std::size_t kBindingCount = 0 DESKFLIP_BINDINGS(DESKFLIP_BINDING_ONE);
#undef DESKFLIP_BINDING_ONE

struct BindingInfo {
  const char* library;
  const char* function;
};

// The library and function of each binding, as the list gives them, in index order.
#define DESKFLIP_BINDING_INFO(index, function, library, result, parameters) BindingInfo{library, #function},
inline constexpr BindingInfo kListedBindings[kBindingCount] = {DESKFLIP_BINDINGS(DESKFLIP_BINDING_INFO)};
#undef DESKFLIP_BINDING_INFO

namespace detail {
#define DESKFLIP_BINDING_INDEX(index, function, library, result, parameters) index,
inline constexpr int kListedIndices[kBindingCount] = {DESKFLIP_BINDINGS(DESKFLIP_BINDING_INDEX)};
#undef DESKFLIP_BINDING_INDEX

constexpr bool indicesFollowTheList() {
  for (std::size_t i = 0; i < kBindingCount; ++i) {
    if (kListedIndices[i] != static_cast<int>(i)) return false;
  }
  return true;
}
}  // namespace detail
static_assert(detail::indicesFollowTheList(), "binding indices must run 0, 1, 2, ... in the order of the list");

// The function type of each binding.
template <Binding binding>
struct BindingSignature;
#define DESKFLIP_BINDING_SIGNATURE(index, function, library, result, parameters) \
  template <>                                                                    \
  struct BindingSignature<Binding::function> {                                   \
    using Type = result parameters;                                              \
  };
DESKFLIP_BINDINGS(DESKFLIP_BINDING_SIGNATURE)
#undef DESKFLIP_BINDING_SIGNATURE

// The library and function that `binding` is resolved from (tests may point it elsewhere).
const BindingInfo& bindingInfo(Binding binding);

namespace detail {

// What each binding's calls go to: null until the first call resolves it, then the resolved function, or the
// function a test put in its place (runtime/binding_overrides.h).
extern std::atomic<NativeTarget> callTargets[kBindingCount];

// Resolves `binding` for its first call and makes the result its call target. A library or function that cannot
// be found is a fatal run-time error.
NativeTarget resolveForCall(Binding binding);

template <Binding binding, class Signature>
struct BoundFunction;

template <Binding binding, class R, class... P>
struct BoundFunction<binding, R(P...)> {
  static R call(P... arguments) {
    NativeTarget target = callTargets[static_cast<std::size_t>(binding)].load(std::memory_order_acquire);
    if (target == nullptr) [[unlikely]] {
      target = resolveForCall(binding);
    }
    return callNativeTarget<R, P...>(target, static_cast<int>(binding), arguments...);
  }
};

}  // namespace detail

// Calls the function bound to `binding` with the function's own argument types. A call that leaves the stack
// unbalanced (x86-32) is a fatal run-time error.
template <Binding binding>
inline constexpr auto callPlatformFunction =
    &detail::BoundFunction<binding, typename BindingSignature<binding>::Type>::call;

}  // namespace deskflip::runtime
