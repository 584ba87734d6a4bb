#pragma once
// What a resolved binding points at, and how the program calls it, on each platform.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/word.h"

namespace deskflip::runtime {

// A function found by its name: an export that GetProcAddress found on Windows, a substitute function on Linux.
// Each call casts it back to its binding's signature (runtime/binding_list.h).
using NativeTarget = void*;

// Looks `function` up in `library`: on Windows in the system folder only, never in the program's own folder.
// Null when either is missing.
NativeTarget resolveNativeTarget(const char* library, const char* function);

// The calling convention of the platform's functions, for the program's own functions that stand in for them.
#if defined(_WIN32) && defined(__i386__)
#define DESKFLIP_PLATFORM_CALL __attribute__((stdcall))
#else
#define DESKFLIP_PLATFORM_CALL
#endif

// An argument or a result as one machine word, and back.
template <class T>
constexpr Word toWord(T value) {
  if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
    return reinterpret_cast<Word>(value);
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<Word>(static_cast<std::intptr_t>(value));
  } else {
    return static_cast<Word>(value);
  }
}

template <class T>
constexpr T fromWord(Word word) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(word);
  } else {
    return static_cast<T>(word);
  }
}

#if defined(_WIN32) && defined(__i386__)

// x86-32: the platform's functions are __stdcall, so the callee removes its own arguments, and one that takes
// another number of arguments than it is given leaves the stack pointer off by the difference. Each thunk pushes
// its argument words, calls `target` and compares the stack pointer with what it was before; when they differ it
// restores it and reports run-time error 6 for `binding` (native_target_win32.cpp). Arguments and results travel
// as words, which is how __stdcall passes every type a binding uses.
extern "C" {
Word deskflipStdcall0(NativeTarget target, int binding);
Word deskflipStdcall1(NativeTarget target, int binding, Word a0);
Word deskflipStdcall2(NativeTarget target, int binding, Word a0, Word a1);
Word deskflipStdcall3(NativeTarget target, int binding, Word a0, Word a1, Word a2);
Word deskflipStdcall4(NativeTarget target, int binding, Word a0, Word a1, Word a2, Word a3);
}

template <class... Words>
Word callStdcall(NativeTarget target, int binding, Words... words) {
  constexpr std::size_t kCount = sizeof...(Words);
  static_assert(kCount <= 4, "a thunk for this many arguments is missing");
  if constexpr (kCount == 0) return deskflipStdcall0(target, binding);
  if constexpr (kCount == 1) return deskflipStdcall1(target, binding, words...);
  if constexpr (kCount == 2) return deskflipStdcall2(target, binding, words...);
  if constexpr (kCount == 3) return deskflipStdcall3(target, binding, words...);
  if constexpr (kCount == 4) return deskflipStdcall4(target, binding, words...);
}

#endif

// Calls `target` as a function R(P...), the signature of `binding`. On x86-32 a call that unbalances the stack is
// run-time error 6; elsewhere the caller removes what it passed, so no call can unbalance it.
template <class R, class... P>
inline R callNativeTarget(NativeTarget target, [[maybe_unused]] int binding, P... arguments) {
#if defined(_WIN32) && defined(__i386__)
  static_assert(((sizeof(P) <= sizeof(Word) && (std::is_integral_v<P> || std::is_pointer_v<P>)) && ...),
                "every argument must travel as one word");
  [[maybe_unused]] const Word result = callStdcall(target, binding, toWord(arguments)...);
  if constexpr (!std::is_void_v<R>) return fromWord<R>(result);
#else
  return reinterpret_cast<R (*)(P...)>(target)(arguments...);
#endif
}

}  // namespace deskflip::runtime
