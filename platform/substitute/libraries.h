#pragma once
// The substitute's libraries, looked up by the binding loader as a DLL would be.
#include <span>

#include "platform/substitute/exports.h"

namespace deskflip::substitute {

// The functions of each substitute library. Each is defined in the file that implements them.
std::span<const SubstituteFunction> kernel32Functions();
std::span<const SubstituteFunction> user32Functions();

// The address of `function` in the library named `library` (compared as sameLibraryName does); function names
// compare exactly. Null when either is missing.
void* findFunction(const char* library, const char* function);

}  // namespace deskflip::substitute
