#pragma once
// Replacing a binding: the seam through which tests simulate key states, failures and event logs. An override
// takes the argument words of each call in place of the platform function; the real function is not resolved.
// While one is installed, the binding's typed calls go to a stand-in of the binding's own signature that hands
// the override the arguments as words; removing it routes them back to the real function.
#include <functional>
#include <span>

#include "runtime/bindings.h"
#include "runtime/native_target.h"

namespace deskflip::runtime {

using BindingOverride = std::function<Word(std::span<const Word> arguments)>;

// Installs `replacement`; an empty function removes the override.
void setBindingOverride(Binding binding, BindingOverride replacement);

// Calls the platform function behind `binding` itself, past any override (an override that records calls and
// passes them on uses it). Resolution, caching and the stack check are those of every call; another number of
// words than the function takes is the unbalanced call of error 6.
Word invokePlatformFunction(Binding binding, std::span<const Word> arguments);

// Makes `target` the binding's resolved function, called exactly as a resolved export would be: through the
// binding's signature, with the stack check on x86-32. Null forgets the cached target, so the next call resolves
// the binding again.
void setNativeTarget(Binding binding, NativeTarget target);

// Points the binding at another library or function name; the next call resolves it again.
void setBindingInfo(Binding binding, BindingInfo info);

// Names, overrides and cached targets of every binding dropped.
void resetBindings();

}  // namespace deskflip::runtime
