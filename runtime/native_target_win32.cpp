// Resolving bindings on Windows: LoadLibraryExA and GetProcAddress; and on x86-32 the thunks that call an export and
// check the stack pointer.
#include <windows.h>

#include "runtime/fatal_error.h"
#include "runtime/native_target.h"

namespace deskflip::runtime {

// From Windows' system folder only: never the program's folder or the current one, where anybody who can drop a
// file beside the exe would choose what runs. Library handles stay loaded for the life of the process: the cached
// exports point into them.
NativeTarget resolveNativeTarget(const char* library, const char* function) {
  HMODULE module = LoadLibraryExA(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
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
