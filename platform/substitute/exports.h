#pragma once
// How the substitute's libraries export their functions to the binding loader, and the compile-time check that
// each library's exports agree with the program's binding list (runtime/binding_list.h).
//
// An export keeps its function's own signature; the program calls it through that signature, which the check
// has proven equal to the binding's. So a binding that the substitute lacks, or gives another signature, or an
// export that no binding names, stops the build instead of misbehaving at run time.
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "runtime/binding_list.h"

namespace deskflip::substitute {

// Library names compare without regard to case and with or without their ".dll" ending, as Windows loads them.
constexpr bool sameLibraryName(std::string_view requested, std::string_view known) {
  constexpr std::string_view kDllSuffix = ".dll";
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto withoutSuffix = [&](std::string_view name) {
    if (name.size() < kDllSuffix.size()) return name;
    for (std::size_t i = 0; i < kDllSuffix.size(); ++i) {
      if (lower(name[name.size() - kDllSuffix.size() + i]) != kDllSuffix[i]) return name;
    }
    return name.substr(0, name.size() - kDllSuffix.size());
  };
  requested = withoutSuffix(requested);
  known = withoutSuffix(known);
  if (requested.size() != known.size()) return false;
  for (std::size_t i = 0; i < known.size(); ++i) {
    if (lower(requested[i]) != lower(known[i])) return false;
  }
  return true;
}

// One object per function type: two exports have the same signature exactly when their tags are the same.
template <class Signature>
inline constexpr char kSignatureTag = 0;

struct SubstituteFunction {
  std::string_view name;
  void* (*address)();
  const void* signature;
};

template <auto Function>
void* addressOf() {
  return reinterpret_cast<void*>(Function);
}

// The export of `Function` under `name`.
template <auto Function>
constexpr SubstituteFunction exportOf(std::string_view name) {
  return {name, &addressOf<Function>, &kSignatureTag<std::remove_pointer_t<decltype(Function)>>};
}

constexpr bool exportsWith(std::span<const SubstituteFunction> exports, std::string_view function,
                           const void* signature) {
  for (const SubstituteFunction& candidate : exports) {
    if (candidate.name == function) return candidate.signature == signature;
  }
  return false;
}

namespace detail {
struct ListedBinding {
  std::string_view library;
  std::string_view function;
};
#define DESKFLIP_SUBSTITUTE_LISTED_BINDING(index, function, library, result, parameters) \
  ListedBinding{library, #function},
inline constexpr ListedBinding kListedBindings[] = {DESKFLIP_BINDINGS(DESKFLIP_SUBSTITUTE_LISTED_BINDING)};
#undef DESKFLIP_SUBSTITUTE_LISTED_BINDING
}  // namespace detail

// Whether every one of `exports` is a binding of `library`.
constexpr bool everyExportIsBound(std::span<const SubstituteFunction> exports, std::string_view library) {
  for (const SubstituteFunction& candidate : exports) {
    bool bound = false;
    for (const detail::ListedBinding& binding : detail::kListedBindings) {
      bound = bound || (binding.function == candidate.name && sameLibraryName(binding.library, library));
    }
    if (!bound) return false;
  }
  return true;
}

}  // namespace deskflip::substitute

// One static_assert per binding: a binding of the library named kCheckedLibrary is exported by kCheckedExports
// with its listed signature. Expanded with DESKFLIP_BINDINGS in the file that defines both names, inside namespace
// deskflip::substitute.
#define DESKFLIP_SUBSTITUTE_EXPORT_CHECK(index, function, library, result, parameters)          \
  static_assert(!sameLibraryName(library, kCheckedLibrary) ||                                   \
                    exportsWith(kCheckedExports, #function, &kSignatureTag<result parameters>), \
                "the substitute does not export " #function " (" library                        \
                ") with the signature the binding "                                             \
                "list gives it");
