#pragma once
// Replacing a binding: the seam through which tests simulate key states, failures and event logs. An override is a
// function of the binding's own signature (runtime/binding_list.h); while one is installed, the binding's calls go
// to it and the real function is not resolved. Removing it routes them back to the real function.
#include <functional>
#include <utility>

#include "runtime/bindings.h"
#include "runtime/native_target.h"

namespace deskflip::runtime {

// What a test puts in place of `binding`: a function with the bound function's own parameters and result.
template <Binding binding>
using BindingOverride = std::function<typename BindingSignature<binding>::Type>;

namespace detail {

template <Binding binding>
inline BindingOverride<binding> installedOverride;

// The binding's calls go to `standIn`, or back to its real function when null.
void routeToOverride(Binding binding, NativeTarget standIn);

// The binding's real function, resolved now if it was not yet (fatal when missing).
NativeTarget realTarget(Binding binding);

template <Binding binding, class Signature>
struct OverrideCalls;

template <Binding binding, class R, class... P>
struct OverrideCalls<binding, R(P...)> {
  // Stands where the platform's function would, called exactly as it would be (on x86-32, __stdcall).
  static R DESKFLIP_PLATFORM_CALL standIn(P... arguments) { return installedOverride<binding>(arguments...); }

  static R real(P... arguments) {
    return callNativeTarget<R, P...>(realTarget(binding), static_cast<int>(binding), arguments...);
  }
};

template <Binding binding>
using OverrideCallsOf = OverrideCalls<binding, typename BindingSignature<binding>::Type>;

}  // namespace detail

// Installs `replacement`; an empty function removes the override.
template <Binding binding>
void setBindingOverride(BindingOverride<binding> replacement) {
  if (replacement) {
    detail::installedOverride<binding> = std::move(replacement);
    detail::routeToOverride(binding, reinterpret_cast<NativeTarget>(&detail::OverrideCallsOf<binding>::standIn));
  } else {
    detail::routeToOverride(binding, nullptr);
    detail::installedOverride<binding> = nullptr;
  }
}

// Calls the platform function behind `binding` itself, past any override (an override that records calls and
// passes them on uses it). Resolution, caching and the stack check are those of every call.
template <Binding binding>
inline constexpr auto callRealPlatformFunction = &detail::OverrideCallsOf<binding>::real;

// Makes `target` the binding's resolved function, called exactly as a resolved export would be: through the
// binding's signature, with the stack check on x86-32. Null forgets the cached target, so the next call resolves
// the binding again.
void setNativeTarget(Binding binding, NativeTarget target);

// Points the binding at another library or function name; the next call resolves it again.
void setBindingInfo(Binding binding, BindingInfo info);

// Names, overrides and cached targets of every binding dropped.
void resetBindings();

}  // namespace deskflip::runtime
