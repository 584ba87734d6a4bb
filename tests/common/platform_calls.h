#pragma once
// PlatformCalls: a watch on chosen platform functions that still lets them work. Each call of a watched binding is
// recorded, with its arguments in the binding's own types (runtime/binding_list.h) and in the order made across all
// watched bindings, and then passed on to the real function (the platform's or the substitute's), unless the test
// makes it fail or answers it itself. A binding that must not be reached is watched with every call failing
// (failEveryCall), and its record checked empty. To replace a function outright, use the stand-ins of
// tests/common/binding_fakes.h.
#include <any>
#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/binding_overrides.h"
#include "runtime/bindings.h"

namespace deskflip::runtime {
// A binding in a test's failure message: the function's name.
inline void PrintTo(Binding binding, std::ostream* out) { *out << bindingInfo(binding).function; }
}  // namespace deskflip::runtime

namespace deskflip::testing {

namespace detail {
template <class Signature>
struct ParametersOf;
template <class R, class... P>
struct ParametersOf<R(P...)> {
  using Tuple = std::tuple<P...>;
};
}  // namespace detail

// The arguments of one call of `binding`, in the types of its parameters.
template <runtime::Binding binding>
using BindingArguments = typename detail::ParametersOf<typename runtime::BindingSignature<binding>::Type>::Tuple;

// The calls of one binding, in the order made.
template <runtime::Binding binding>
using CallsOf = std::vector<BindingArguments<binding>>;

class PlatformCalls {
 public:
  explicit PlatformCalls(std::initializer_list<runtime::Binding> watched) {
    for (const runtime::Binding binding : watched) watch(binding);
  }
  ~PlatformCalls() {
    for (const runtime::Binding binding : watched_) unwatch(binding);
  }
  PlatformCalls(const PlatformCalls&) = delete;
  PlatformCalls& operator=(const PlatformCalls&) = delete;

  // Asked before a watched call is passed on; true makes it fail instead: it returns zero (null, FALSE) and the
  // real function is not called.
  std::function<bool(runtime::Binding)> fail;
  void failEveryCall() {
    fail = [](runtime::Binding) { return true; };
  }
  // Calls are recorded while true.
  bool recording = true;

  // From now on `answer` gives every call of `binding` its result in place of the real function (which it may still
  // call itself, with runtime::callRealPlatformFunction). The binding is watched from now on if it was not.
  template <runtime::Binding binding>
  void answer(runtime::BindingOverride<binding> result) {
    {
      std::lock_guard lock(mutex_);
      answers_[indexOf(binding)] = std::move(result);
    }
    watch(binding);
  }

  // The watched bindings called, in the order made.
  std::vector<runtime::Binding> order() const {
    std::lock_guard lock(mutex_);
    std::vector<runtime::Binding> bindings;
    for (const Call& call : log_) bindings.push_back(call.binding);
    return bindings;
  }

  // Each call of `binding`, in the order made.
  template <runtime::Binding binding>
  CallsOf<binding> of() const {
    std::lock_guard lock(mutex_);
    CallsOf<binding> calls;
    for (const Call& call : log_) {
      if (call.binding == binding) calls.push_back(std::any_cast<const BindingArguments<binding>&>(call.arguments));
    }
    return calls;
  }

 private:
  struct Call {
    runtime::Binding binding;
    std::any arguments;  // BindingArguments<binding>
  };

  static std::size_t indexOf(runtime::Binding binding) { return static_cast<std::size_t>(binding); }

  void watch(runtime::Binding binding) {
    for (const runtime::Binding watched : watched_) {
      if (watched == binding) return;
    }
    watched_.push_back(binding);
    switch (binding) {
#define DESKFLIP_BINDING_WATCH(index, function, library, result, parameters) \
  case runtime::Binding::function:                                           \
    return watch<runtime::Binding::function>();
      DESKFLIP_BINDINGS(DESKFLIP_BINDING_WATCH)
#undef DESKFLIP_BINDING_WATCH
    }
  }

  static void unwatch(runtime::Binding binding) {
    switch (binding) {
#define DESKFLIP_BINDING_UNWATCH(index, function, library, result, parameters) \
  case runtime::Binding::function:                                             \
    return runtime::setBindingOverride<runtime::Binding::function>(nullptr);
      DESKFLIP_BINDINGS(DESKFLIP_BINDING_UNWATCH)
#undef DESKFLIP_BINDING_UNWATCH
    }
  }

  template <runtime::Binding binding>
  void watch() {
    using Signature = typename runtime::BindingSignature<binding>::Type;
    runtime::setBindingOverride<binding>(interceptor<binding>(static_cast<Signature*>(nullptr)));
  }

  template <runtime::Binding binding, class R, class... P>
  runtime::BindingOverride<binding> interceptor(R (*)(P...)) {
    return [this](P... arguments) -> R {
      runtime::BindingOverride<binding> given;
      {
        std::lock_guard lock(mutex_);
        if (recording) log_.push_back({binding, BindingArguments<binding>(arguments...)});
        if (const auto* answered = std::any_cast<runtime::BindingOverride<binding>>(&answers_[indexOf(binding)])) {
          given = *answered;
        }
      }
      if (given) return given(arguments...);
      if (fail && fail(binding)) return R();
      return runtime::callRealPlatformFunction<binding>(arguments...);
    };
  }

  std::vector<runtime::Binding> watched_;
  mutable std::mutex mutex_;
  std::vector<Call> log_;
  std::array<std::any, runtime::kBindingCount> answers_;  // runtime::BindingOverride<binding> for each answered one
};

// The process heap's handle, asked of the platform itself, past any watch.
inline Word processHeap() { return runtime::callRealPlatformFunction<runtime::Binding::GetProcessHeap>(); }

}  // namespace deskflip::testing
