/*
 * Resolves a binding's library and function names to a substitute function's address through the
 * two export tables.
 */
#include "platform/substitute/libraries.h"

namespace deskflip::substitute {

void* findFunction(const char* library, const char* function) {
  struct Library {
    const char* name;
    std::span<const SubstituteFunction> (*functions)();
  };
  static constexpr Library kLibraries[] = {{"kernel32", &kernel32Functions}, {"user32", &user32Functions}};
  for (const Library& known : kLibraries) {
    if (!sameLibraryName(library, known.name)) continue;
    for (const SubstituteFunction& candidate : known.functions()) {
      if (candidate.name == function) return candidate.address();
    }
    // A matching library ends the search even when the function is missing.
    return nullptr;
  }
  return nullptr;
}

}  // namespace deskflip::substitute
