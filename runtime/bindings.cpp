#include "runtime/bindings.h"

#include <array>
#include <cstdio>

#include "runtime/binding_overrides.h"
#include "runtime/fatal_error.h"
#include "runtime/runtime_texts.h"

namespace deskflip::runtime {

namespace detail {
std::atomic<NativeTarget> callTargets[kBindingCount]{};
}  // namespace detail

namespace {

std::array<BindingInfo, kBindingCount> bindings = std::to_array(kListedBindings);

// The platform's function of each binding once resolved (or a test's stand-in for it). Resolved once, then read by
// whichever thread calls; every writer stores the same export.
std::array<std::atomic<NativeTarget>, kBindingCount> resolvedTargets{};
// The stand-in of each binding whose calls a test's override takes (runtime/binding_overrides.h); null for none.
std::array<std::atomic<NativeTarget>, kBindingCount> overrideStandIns{};

std::size_t indexOf(Binding binding) { return static_cast<std::size_t>(binding); }

NativeTarget resolve(Binding binding) {
  std::atomic<NativeTarget>& slot = resolvedTargets[indexOf(binding)];
  NativeTarget target = slot.load(std::memory_order_acquire);
  if (target != nullptr) return target;

  const BindingInfo& info = bindingInfo(binding);
  target = resolveNativeTarget(info.library, info.function);
  if (target == nullptr) {
    char message[512];
    std::snprintf(message, sizeof message, texts::kMissingFunctionFormat, info.library, info.function);
    fatalRuntimeError(message);
  }
  slot.store(target, std::memory_order_release);
  return target;
}

// Where calls of `binding` go from now on: its override's stand-in, else its resolved function (null: resolve at
// the next call).
void routeCalls(Binding binding) {
  const std::size_t index = indexOf(binding);
  const NativeTarget standIn = overrideStandIns[index].load(std::memory_order_acquire);
  const NativeTarget target = standIn != nullptr ? standIn : resolvedTargets[index].load(std::memory_order_acquire);
  detail::callTargets[index].store(target, std::memory_order_release);
}

}  // namespace

const BindingInfo& bindingInfo(Binding binding) { return bindings.at(indexOf(binding)); }

NativeTarget detail::resolveForCall(Binding binding) {
  const NativeTarget target = resolve(binding);
  routeCalls(binding);
  return target;
}

NativeTarget detail::realTarget(Binding binding) { return resolve(binding); }

void detail::routeToOverride(Binding binding, NativeTarget standIn) {
  overrideStandIns.at(indexOf(binding)).store(standIn, std::memory_order_release);
  routeCalls(binding);
}

void setNativeTarget(Binding binding, NativeTarget target) {
  resolvedTargets.at(indexOf(binding)).store(target, std::memory_order_release);
  routeCalls(binding);
}

void setBindingInfo(Binding binding, BindingInfo info) {
  bindings.at(indexOf(binding)) = info;
  setNativeTarget(binding, nullptr);
}

void resetBindings() {
  bindings = std::to_array(kListedBindings);
  for (std::size_t i = 0; i < kBindingCount; ++i) {
    overrideStandIns[i].store(nullptr, std::memory_order_release);
    resolvedTargets[i].store(nullptr, std::memory_order_release);
    detail::callTargets[i].store(nullptr, std::memory_order_release);
  }
#define DESKFLIP_BINDING_DROP_OVERRIDE(index, function, library, result, parameters) \
  detail::installedOverride<Binding::function> = nullptr;
  DESKFLIP_BINDINGS(DESKFLIP_BINDING_DROP_OVERRIDE)
#undef DESKFLIP_BINDING_DROP_OVERRIDE
}

}  // namespace deskflip::runtime
