/*
 * Loaded with LD_PRELOAD into 32-bit x86 programs that run under qemu's user-mode emulator, and only there.
 *
 * The emulator delivers SIGSEGV, SIGILL, SIGFPE, SIGTRAP and SIGBUS with a signal frame whose trap number is -1,
 * and, in some versions (10.0.2), with the vector of an `int N` fault encoded as N*16+2 instead of the processor's
 * N*8+2 (10.0.13 gives N*8+2). Wine decides what a
 * fault is from exactly those two fields, so under the emulator every fault that Wine or a program must handle
 * (an access violation caught by SEH, IsBadReadPtr, a guard page) turns into "Got unexpected trap -1" and an
 * illegal instruction. This layer wraps the handlers a program installs for those signals and fills in the
 * fields as the processor would have, from what the signal itself says, before the program's handler sees them.
 * A frame that already carries a trap number is passed on untouched.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <ucontext.h>

#if !defined(__i386__)
#error "this layer is for 32-bit x86 guests only"
#endif

/* The opcode of `int imm8`. */
enum { kIntOpcode = 0xCD };

/* The processor's exception vectors, as a native kernel reports them in the trap number. */
enum {
  kDivideError = 0,
  kDebug = 1,
  kBreakpoint = 3,
  kOverflow = 4,
  kInvalidOpcode = 6,
  kGeneralProtection = 13,
  kPageFault = 14,
  kFloatingPoint = 16,
  kAlignmentCheck = 17,
};
enum { kNoTrap = -1, kPageFaultInstructionFetch = 0x10, kInterruptErrorMask = 7, kInterruptError = 2 };

typedef int (*sigaction_fn)(int, const struct sigaction*, struct sigaction*);

/* What the program asked for, per signal; the kernel sees our trampoline instead. */
static struct sigaction programActions[_NSIG];

static sigaction_fn realSigaction(void) {
  static sigaction_fn real;
  if (!real) real = (sigaction_fn)dlsym(RTLD_NEXT, "sigaction");
  return real;
}

static int isFaultSignal(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGTRAP;
}

static int trapNumberOf(int sig, const siginfo_t* info) {
  switch (sig) {
    case SIGSEGV:
      return info->si_code == SI_KERNEL ? kGeneralProtection : kPageFault;
    case SIGBUS:
      return info->si_code == BUS_ADRALN ? kAlignmentCheck : kPageFault;
    case SIGILL:
      return kInvalidOpcode;
    case SIGTRAP:
      return info->si_code == TRAP_TRACE ? kDebug : kBreakpoint;
    case SIGFPE:
      if (info->si_code == FPE_INTDIV) return kDivideError;
      if (info->si_code == FPE_INTOVF) return kOverflow;
      return kFloatingPoint;
    default:
      return kNoTrap;
  }
}

static void mendFrame(int sig, const siginfo_t* info, ucontext_t* context) {
  greg_t* regs = context->uc_mcontext.gregs;
  if (regs[REG_TRAPNO] != kNoTrap) return;
  int trap = trapNumberOf(sig, info);
  regs[REG_TRAPNO] = trap;
  const uint8_t* instruction = (const uint8_t*)regs[REG_EIP];
  if (trap == kGeneralProtection && (regs[REG_ERR] & kInterruptErrorMask) == kInterruptError &&
      instruction[0] == kIntOpcode) {
    /* `int N` with no gate: the processor reports the gate's selector, N*8, with the IDT bit. N is read from the
     * faulting instruction itself, since emulator versions encode it differently. */
    regs[REG_ERR] = ((greg_t)instruction[1] << 3) | kInterruptError;
  } else if (trap == kPageFault && (uintptr_t)info->si_addr == (uintptr_t)regs[REG_EIP]) {
    /* A fault at the instruction pointer itself was the fetch of that instruction (no-execute memory). */
    regs[REG_ERR] |= kPageFaultInstructionFetch;
  }
}

static void trampoline(int sig, siginfo_t* info, void* context) {
  mendFrame(sig, info, (ucontext_t*)context);
  const struct sigaction* action = &programActions[sig];
  if (action->sa_flags & SA_SIGINFO)
    action->sa_sigaction(sig, info, context);
  else if (action->sa_handler != SIG_DFL && action->sa_handler != SIG_IGN)
    action->sa_handler(sig);
}

int sigaction(int sig, const struct sigaction* act, struct sigaction* oldact) {
  if (sig <= 0 || sig >= _NSIG || !isFaultSignal(sig)) return realSigaction()(sig, act, oldact);

  struct sigaction previous = programActions[sig];
  struct sigaction installed;
  int wrapped = act && (act->sa_flags & SA_SIGINFO ? act->sa_sigaction != NULL
                                                   : act->sa_handler != SIG_DFL && act->sa_handler != SIG_IGN);
  if (wrapped) {
    installed = *act;
    installed.sa_sigaction = trampoline;
    installed.sa_flags |= SA_SIGINFO;
  }
  int result = realSigaction()(sig, wrapped ? &installed : act, oldact);
  if (result != 0) return result;
  if (oldact && oldact->sa_sigaction == trampoline) *oldact = previous;
  if (act) programActions[sig] = *act;
  return 0;
}

/* The emulator sets LD_PRELOAD again for every 32-bit program it starts, from QEMU_SET_ENV; taking it out of the
 * environment here keeps it away from the 64-bit programs this one starts, which cannot load a 32-bit library. */
__attribute__((constructor)) static void forgetPreload(void) { unsetenv("LD_PRELOAD"); }
