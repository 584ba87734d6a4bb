/*
 * What Wine's 32-bit loader needs of the machine that runs it, checked from inside a 32-bit process: a fixed
 * mapping that must not replace another one fails, each hardware fault arrives with the trap number and error code
 * the processor gives, and every thread reads its own thread-local storage after reloading %gs. On a kernel that
 * runs i386 code these hold by themselves; under qemu's user-mode emulator they hold only with the fault-frame
 * layer (tools/i386/fault_frames.c) and a qemu recent enough for the other two.
 *
 *   fault_frames_check native|emulated     exits 0 when every check passes and the process ran as said
 */
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

static int passed, failed;

static void report(int ok, const char* what, const char* detail) {
  if (ok)
    passed++;
  else
    failed++;
  printf("%s: %s%s%s\n", ok ? "PASS" : "FAIL", what, detail[0] ? " " : "", detail);
}

/* --- how this process runs ---------------------------------------------------------------------------------- */

static void checkHowItRuns(const char* expected) {
  struct utsname name;
  uname(&name);
  const char* how = strcmp(name.machine, "x86_64") == 0 ? "native" : "emulated";
  char detail[96];
  snprintf(detail, sizeof detail, "(machine %s)", name.machine);
  char what[64];
  snprintf(what, sizeof what, "runs %s", expected);
  report(strcmp(how, expected) == 0, what, detail);
}

/* --- fixed mappings ------------------------------------------------------------------------------------------- */

static void checkFixedNoReplace(void) {
  long page = sysconf(_SC_PAGESIZE);
  char* taken = mmap(NULL, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  void* again = mmap(taken, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  int error = errno;
  char detail[64];
  snprintf(detail, sizeof detail, "(%s)", again == MAP_FAILED ? strerror(error) : "it was mapped");
  report(again == MAP_FAILED && error == EEXIST, "MAP_FIXED_NOREPLACE over a mapped page fails with EEXIST", detail);
  if (again != MAP_FAILED && again != taken) munmap(again, page);
  munmap(taken, page);
}

/* --- fault frames --------------------------------------------------------------------------------------------- */

static sigjmp_buf recovery;
static volatile int seenSignal, seenTrap, seenError;

static void onFault(int sig, siginfo_t* info, void* context) {
  (void)info;
  const greg_t* regs = ((ucontext_t*)context)->uc_mcontext.gregs;
  seenSignal = sig;
  seenTrap = regs[REG_TRAPNO];
  seenError = regs[REG_ERR];
  siglongjmp(recovery, 1);
}

static char* readOnlyPage;
static void readUnmapped(void) { (void)*(volatile int*)0x1000; }
static void writeReadOnly(void) { *(volatile char*)readOnlyPage = 1; }
static void executeReadOnly(void) { ((void (*)(void))readOnlyPage)(); }
static void invalidOpcode(void) { __asm__ volatile("ud2"); }
static void breakpoint(void) { __asm__ volatile("int3"); }
static void privilegedInstruction(void) { __asm__ volatile("hlt"); }
static void interruptWithoutGate(void) { __asm__ volatile("int $0x2d"); }
static void divideByZero(void) {
  __asm__ volatile("xor %%edx, %%edx; mov $1, %%eax; xor %%ecx, %%ecx; idiv %%ecx" ::: "eax", "ecx", "edx");
}

/* The page-fault error code bits Wine reads: write (bit 1) and instruction fetch (bit 4). */
enum { kWrite = 0x2, kFetch = 0x10, kPageFaultBits = kWrite | kFetch, kAllBits = -1 };

struct FaultCase {
  const char* name;
  void (*cause)(void);
  int signal, trap;
  int errorMask, error; /* compared as (error code & errorMask) == error */
};

static const struct FaultCase kFaults[] = {
    {"read of an unmapped page", readUnmapped, SIGSEGV, 14, kPageFaultBits, 0},
    {"write to a read-only page", writeReadOnly, SIGSEGV, 14, kPageFaultBits, kWrite},
    {"execution of a non-executable page", executeReadOnly, SIGSEGV, 14, kPageFaultBits, kFetch},
    {"ud2", invalidOpcode, SIGILL, 6, 0, 0},
    {"int3", breakpoint, SIGTRAP, 3, 0, 0},
    {"hlt", privilegedInstruction, SIGSEGV, 13, kAllBits, 0},
    {"int $0x2d", interruptWithoutGate, SIGSEGV, 13, kAllBits, (0x2d << 3) | 2},
    {"integer division by zero", divideByZero, SIGFPE, 0, 0, 0},
};

static void checkFaultFrames(void) {
  readOnlyPage = mmap(NULL, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  const int signals[] = {SIGSEGV, SIGILL, SIGTRAP, SIGFPE};
  for (size_t i = 0; i < sizeof signals / sizeof signals[0]; i++) sigaction(signals[i], &action, NULL);

  for (size_t i = 0; i < sizeof kFaults / sizeof kFaults[0]; i++) {
    const struct FaultCase* fault = &kFaults[i];
    seenSignal = 0;
    if (!sigsetjmp(recovery, 1)) fault->cause();
    char detail[96], what[96];
    snprintf(detail, sizeof detail, "(signal %d, trap %d, error %#x)", seenSignal, seenTrap, seenError);
    snprintf(what, sizeof what, "%s gives signal %d, trap %d", fault->name, fault->signal, fault->trap);
    report(seenSignal == fault->signal && seenTrap == fault->trap && (seenError & fault->errorMask) == fault->error,
           what, detail);
  }
  munmap(readOnlyPage, 4096);
}

/* --- thread-local storage ------------------------------------------------------------------------------------- */

enum { kThreads = 8, kRounds = 2000 };
static __thread int ownNumber;
static pthread_barrier_t together;

static void* readOwnNumber(void* argument) {
  int number = (int)(long)argument, wrong = 0;
  ownNumber = number;
  pthread_barrier_wait(&together);
  for (int round = 0; round < kRounds; round++) {
    /* Reloading %gs reads the thread's TLS descriptor again: with one descriptor table for all threads
     * an emulator hands every thread the last one set. */
    __asm__ volatile("mov %%gs, %%ax; mov %%ax, %%gs" ::: "eax", "memory");
    if (*(volatile int*)&ownNumber != number) wrong = 1;
    sched_yield();
  }
  return (void*)(long)wrong;
}

static void checkThreadStorage(void) {
  pthread_t threads[kThreads];
  pthread_barrier_init(&together, NULL, kThreads);
  for (long i = 0; i < kThreads; i++) pthread_create(&threads[i], NULL, readOwnNumber, (void*)(i + 1));
  int wrong = 0;
  for (int i = 0; i < kThreads; i++) {
    void* result;
    pthread_join(threads[i], &result);
    wrong += result != NULL;
  }
  pthread_barrier_destroy(&together);
  char detail[64];
  snprintf(detail, sizeof detail, "(%d of %d read another's)", wrong, kThreads);
  report(wrong == 0, "8 threads read their own thread-local value after reloading %gs", detail);
}

int main(int argc, char** argv) {
  if (argc != 2 || (strcmp(argv[1], "native") != 0 && strcmp(argv[1], "emulated") != 0)) {
    fprintf(stderr, "usage: fault_frames_check native|emulated\n");
    return 2;
  }
  setvbuf(stdout, NULL, _IOLBF, 0);
  checkHowItRuns(argv[1]);
  checkFixedNoReplace();
  checkFaultFrames();
  checkThreadStorage();
  printf("i386: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
