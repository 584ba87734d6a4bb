#include "runtime/bindings.h"

#include <array>
#include <cstdio>
#include <span>
#include <type_traits>
#include <utility>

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
std::array<BindingOverride, kBindingCount> overrides;
std::array<std::atomic<bool>, kBindingCount> overridden{};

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

// The two ways into a binding besides its typed call, for the binding's signature.
template <Binding binding, class Signature>
struct Entries;

template <Binding binding, class R, class... P>
struct Entries<binding, R(P...)> {
  static constexpr std::size_t kIndex = static_cast<std::size_t>(binding);

  // A test's replacement, called exactly as the platform's function would be.
  static R DESKFLIP_PLATFORM_CALL throughOverride(P... arguments) {
    const Word words[sizeof...(P) + 1] = {toWord(arguments)..., 0};
    [[maybe_unused]] const Word result = overrides[kIndex](std::span<const Word>(words, sizeof...(P)));
    if constexpr (!std::is_void_v<R>) return fromWord<R>(result);
  }

  // The platform's function with its arguments as words. Another number of words than the function takes would
  // unbalance the stack of a real call: error 6.
  static Word withWords(std::span<const Word> words) {
    if (words.size() != sizeof...(P)) reportRuntimeError(kStackUnbalancedError, static_cast<int>(kIndex), 0);
    return callWithWords(resolve(binding), words, std::index_sequence_for<P...>{});
  }

  template <std::size_t... I>
  static Word callWithWords(NativeTarget target, std::span<const Word> words, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      callNativeTarget<R, P...>(target, static_cast<int>(kIndex), fromWord<P>(words[I])...);
      return 0;
    } else {
      return toWord(callNativeTarget<R, P...>(target, static_cast<int>(kIndex), fromWord<P>(words[I])...));
    }
  }
};

template <Binding binding>
using EntriesOf = Entries<binding, typename BindingSignature<binding>::Type>;

template <Binding binding>
NativeTarget overrideEntry() {
  return reinterpret_cast<NativeTarget>(&EntriesOf<binding>::throughOverride);
}

#define DESKFLIP_BINDING_OVERRIDE_ENTRY(index, function, library, result, parameters) &overrideEntry<Binding::function>,
constexpr std::array<NativeTarget (*)(), kBindingCount> kOverrideEntries = {
    DESKFLIP_BINDINGS(DESKFLIP_BINDING_OVERRIDE_ENTRY)};
#undef DESKFLIP_BINDING_OVERRIDE_ENTRY

#define DESKFLIP_BINDING_WORD_ENTRY(index, function, library, result, parameters) \
  &EntriesOf<Binding::function>::withWords,
constexpr std::array<Word (*)(std::span<const Word>), kBindingCount> kWordEntries = {
    DESKFLIP_BINDINGS(DESKFLIP_BINDING_WORD_ENTRY)};
#undef DESKFLIP_BINDING_WORD_ENTRY

// Where calls of `binding` go from now on: its override, else its resolved function (null: resolve at the next
// call).
void routeCalls(Binding binding) {
  const std::size_t index = indexOf(binding);
  const NativeTarget target = overridden[index].load(std::memory_order_acquire)
                                  ? kOverrideEntries[index]()
                                  : resolvedTargets[index].load(std::memory_order_acquire);
  detail::callTargets[index].store(target, std::memory_order_release);
}

}  // namespace

const BindingInfo& bindingInfo(Binding binding) { return bindings.at(indexOf(binding)); }

NativeTarget detail::resolveForCall(Binding binding) {
  const NativeTarget target = resolve(binding);
  routeCalls(binding);
  return target;
}

Word invokePlatformFunction(Binding binding, std::span<const Word> arguments) {
  return kWordEntries.at(indexOf(binding))(arguments);
}

void setBindingOverride(Binding binding, BindingOverride replacement) {
  const std::size_t index = indexOf(binding);
  overridden.at(index).store(static_cast<bool>(replacement), std::memory_order_release);
  overrides[index] = std::move(replacement);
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
    overrides[i] = nullptr;
    overridden[i].store(false, std::memory_order_release);
    resolvedTargets[i].store(nullptr, std::memory_order_release);
    detail::callTargets[i].store(nullptr, std::memory_order_release);
  }
}

}  // namespace deskflip::runtime
