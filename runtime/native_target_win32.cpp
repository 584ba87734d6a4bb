// Resolving bindings on Windows: LoadLibraryA and GetProcAddress; and on x86-32 the thunks that call an export and
// check the stack pointer.
#include <windows.h>

#include <cstring>

#include "runtime/fatal_error.h"
#include "runtime/native_target.h"

namespace deskflip::runtime {
namespace {

// The library in the program's own folder, if there is one there. Library handles stay loaded for the life of the
// process: the cached exports point into them.
HMODULE loadFromProgramFolder(const char* library) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  char* lastSeparator = std::strrchr(path, '\\');
  if (lastSeparator == nullptr) return nullptr;
  const std::size_t folderLength = static_cast<std::size_t>(lastSeparator - path) + 1;
  const std::size_t libraryLength = std::strlen(library);
  if (folderLength + libraryLength >= MAX_PATH) return nullptr;
  std::memcpy(path + folderLength, library, libraryLength + 1);
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return nullptr;
  return LoadLibraryA(path);
}

}  // namespace

NativeTarget resolveNativeTarget(const char* library, const char* function) {
  HMODULE module = loadFromProgramFolder(library);
  if (module == nullptr) module = LoadLibraryA(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, function));
}

}  // namespace deskflip::runtime

#if defined(__i386__)

// The thunks of native_target.h, one per argument count:
//   Word deskflipStdcallN(void* target, int binding, Word a0, ..., Word aN-1)      (cdecl)
// The frame pointer holds the stack pointer from before the arguments are pushed; a balanced __stdcall call
// returns with the stack pointer back at it.
asm(R"(
    .macro DESKFLIP_STDCALL_THUNK count
    .text
    .globl _deskflipStdcall\count
    .def _deskflipStdcall\count; .scl 2; .type 32; .endef
_deskflipStdcall\count:
    pushl %ebp
    movl  %esp, %ebp
    .set  argument, \count
    .rept \count
    .set  argument, argument - 1
    pushl 16 + 4 * argument(%ebp)
    .endr
    call  *8(%ebp)
    cmpl  %ebp, %esp
    jne   1f
    popl  %ebp
    ret
1:  movl  %ebp, %esp
    pushl 12(%ebp)
    call  _deskflipStackUnbalanced
    .endm

    DESKFLIP_STDCALL_THUNK 0
    DESKFLIP_STDCALL_THUNK 1
    DESKFLIP_STDCALL_THUNK 2
    DESKFLIP_STDCALL_THUNK 3
    DESKFLIP_STDCALL_THUNK 4
)");

// Called by a thunk, with the stack pointer restored, when a call left it elsewhere.
extern "C" [[noreturn]] void deskflipStackUnbalanced(int binding) {
  deskflip::runtime::reportRuntimeError(deskflip::runtime::kStackUnbalancedError, binding, 0);
}

#endif
