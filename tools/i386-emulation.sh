#!/usr/bin/env bash
# How this machine runs 32-bit x86 programs (Wine's i386 loader among them), and qemu's user-mode emulation for
# machines whose kernel refuses them.
#
#   i386-emulation.sh kernel      prints "native" when the kernel runs i386 code itself, else "refused"
#   i386-emulation.sh mode        prints how the tests run i386 code on this machine: "native" where the kernel runs
#                                 it, else "emulated". Every script that needs the machine's way asks this.
#   i386-emulation.sh build       builds the probe and the fault-frame layer (build/i386), when out of date
#   i386-emulation.sh register    routes i386 programs through qemu (binfmt_misc entry deskflip-qemu-i386)
#   i386-emulation.sh unregister  removes that entry again
#   i386-emulation.sh isolated CMD [ARGS...]
#                                 runs CMD with i386 programs routed through qemu for CMD and its children only: in
#                                 a user and mount namespace of its own with a binfmt_misc instance of its own, so
#                                 the rest of the machine goes on running i386 code natively meanwhile
#   i386-emulation.sh refusing CMD [ARGS...]
#                                 runs CMD as if on a machine whose kernel refuses i386 code: in a namespace of its
#                                 own where every i386 program fails to start until the emulator is registered.
#                                 For trying the other kind of machine's path on this one.
#   i386-emulation.sh current     prints how an i386 program runs right now: native, emulated or refused
#   i386-emulation.sh env         prints the export line that loads the layer into emulated programs
#
# Registering needs root. binfmt_misc entries do not survive a restart: whoever needs emulation registers again.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly REPO
readonly OUT=$REPO/build/i386
readonly PROBE=$OUT/probe PROBE_UNMATCHED=$OUT/probe-unmatched LAYER=$OUT/libfault_frames.so
readonly BINFMT=/proc/sys/fs/binfmt_misc
readonly ENTRY=deskflip-qemu-i386
# qemu's own name for the binfmt route: with the P flag the kernel passes argv[0] through, and qemu knows that
# from this name.
readonly QEMU=/usr/libexec/qemu-binfmt/i386-binfmt-P
# The ELF header of an i386 executable or shared object, as Debian's qemu packages match it.
readonly MAGIC='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
readonly MASK='\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

die() { echo "i386-emulation: $*" >&2; exit 1; }

stale() { # stale TARGET SOURCE...
    local target=$1 source
    shift
    [[ -f $target ]] || return 0
    for source in "$@"; do [[ $source -nt $target ]] && return 0; done
    return 1
}

# Only what is out of date is built, so the built files can be used where there is no compiler (the second Wine's
# root, which sees this checkout).
need_gcc() { command -v gcc >/dev/null || die "gcc is missing; run tools/setup-debian.sh"; }

cmd_build() {
    mkdir -p "$OUT"
    local src=$REPO/tools/i386
    if stale "$PROBE_UNMATCHED" "$src/probe.c" "$0"; then
        need_gcc
        gcc -m32 -static -O2 -o "$PROBE.tmp.$$" "$src/probe.c" || die "cannot build 32-bit programs (gcc-multilib)"
        # The same probe with a header that binfmt_misc's i386 entries (which require ABI version 0) do not match,
        # while the kernel's own ELF loader ignores that byte: it reaches the kernel even while an entry is
        # registered, so the kernel's own answer can be had without touching the entries.
        cp "$PROBE.tmp.$$" "$PROBE_UNMATCHED.tmp.$$"
        printf '\x01' | dd of="$PROBE_UNMATCHED.tmp.$$" bs=1 seek=8 conv=notrunc status=none
        mv "$PROBE.tmp.$$" "$PROBE"
        mv "$PROBE_UNMATCHED.tmp.$$" "$PROBE_UNMATCHED"
    fi
    if stale "$LAYER" "$src/fault_frames.c" "$0"; then
        need_gcc
        gcc -m32 -O2 -Wall -Wextra -Werror -shared -fPIC -o "$LAYER.tmp.$$" "$src/fault_frames.c" -ldl \
            || die "cannot build the fault-frame layer"
        mv "$LAYER.tmp.$$" "$LAYER"
    fi
}

# run_probe PROGRAM : how PROGRAM ran: native, emulated or refused.
run_probe() {
    local machine
    machine=$("$1" 2>/dev/null) || { echo refused; return; }
    case $machine in
        x86_64) echo native ;;
        *) echo emulated ;;
    esac
}

cmd_kernel() {
    cmd_build
    local how
    how=$(run_probe "$PROBE_UNMATCHED")
    # Some other registration that matched even this header may have run it through an emulator: not native.
    [[ $how == native ]] && echo native || echo refused
}

# The one decision of how this machine's tests run i386 code.
cmd_mode() {
    [[ $(cmd_kernel) == native ]] && echo native || echo emulated
}

cmd_current() {
    cmd_build
    run_probe "$PROBE"
}

ensure_binfmt_mounted() {
    [[ -e $BINFMT/register ]] && return
    mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null || die "cannot mount binfmt_misc at $BINFMT (need root)"
}

cmd_register() {
    [[ -x $QEMU ]] || die "$QEMU is missing (qemu-user from bookworm-backports); run tools/setup-debian.sh"
    cmd_build
    ensure_binfmt_mounted
    if [[ ! -e $BINFMT/$ENTRY ]]; then
        # F: the kernel opens qemu now, so it works in any mount namespace; P: argv[0] is passed through.
        printf ':%s:M::%s:%s:%s:FP' "$ENTRY" "$MAGIC" "$MASK" "$QEMU" >"$BINFMT/register" \
            || die "cannot register $ENTRY (need root)"
    fi
    [[ $(<"$BINFMT/$ENTRY") == enabled* ]] || echo 1 >"$BINFMT/$ENTRY"
    [[ $(run_probe "$PROBE") == emulated ]] || die "i386 programs do not run under qemu after registering $ENTRY"
}

cmd_unregister() {
    [[ -e $BINFMT/$ENTRY ]] || return 0
    echo -1 >"$BINFMT/$ENTRY" || die "cannot remove $ENTRY (need root)"
}

# in_own_binfmt INSIDE-COMMAND CMD [ARGS...] : runs this script's INSIDE-COMMAND, then CMD, in a user and mount
# namespace of their own with a binfmt_misc instance of their own (Linux 6.7 and later: an instance belongs to the
# user namespace that mounts it). --map-root-user keeps the caller root inside, as binfmt_misc wants for registering.
in_own_binfmt() {
    local inside=$1
    shift
    [[ $# -ge 1 ]] || die "usage: i386-emulation.sh ${inside#inside-} CMD [ARGS...]"
    cmd_build
    command -v unshare >/dev/null || die "unshare is missing (util-linux)"
    exec unshare --user --map-root-user --mount -- "$0" "$inside" "$@"
}

mount_own_binfmt() {
    mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null \
        || die "this kernel gives no binfmt_misc of its own to a namespace"
}

cmd_inside_isolated() {
    mount_own_binfmt
    cmd_register
    exec "$@"
}

cmd_inside_refusing() {
    mount_own_binfmt
    # Every i386 program, whatever its ABI version byte, goes to a program that fails: the kernel's own loader is
    # never reached. Entries registered later are consulted first, so the emulator's entry still wins once it is
    # registered, and the probe with the odd header still lands here.
    local any_abi='\xff\xff\xff\xff\xff\xfe\xfe\xfc\x00\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    printf ':deskflip-refuse-i386:M::%s:%s:%s:F' "$MAGIC" "$any_abi" /bin/false >"$BINFMT/register" \
        || die "cannot register the refusal"
    exec "$@"
}

cmd_env() {
    cmd_build
    # qemu sets these for the programs it runs, and only for them (see tools/i386/fault_frames.c).
    printf 'export QEMU_SET_ENV=%q\n' "LD_PRELOAD=$LAYER"
}

case ${1:-} in
    kernel) cmd_kernel ;;
    mode) cmd_mode ;;
    build) cmd_build ;;
    register) cmd_register ;;
    unregister) cmd_unregister ;;
    current) cmd_current ;;
    env) cmd_env ;;
    isolated | refusing) in_own_binfmt "inside-$1" "${@:2}" ;;
    inside-isolated) shift; cmd_inside_isolated "$@" ;;
    inside-refusing) shift; cmd_inside_refusing "$@" ;;
    *) die "usage: i386-emulation.sh kernel | mode | build | register | unregister | current | env | isolated CMD... | refusing CMD..." ;;
esac
