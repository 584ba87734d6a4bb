/*
 * Says how this machine runs 32-bit x86 programs: prints the machine name the kernel, or an emulator, reports to
 * this very process. A 64-bit kernel that runs it natively says "x86_64"; qemu's user-mode emulator says "i686".
 * An emulator cannot pass for the kernel here, whatever binfmt_misc routes where.
 */
#include <stdio.h>
#include <sys/utsname.h>

int main(void) {
  struct utsname name;
  if (uname(&name) != 0) return 1;
  puts(name.machine);
  return 0;
}
