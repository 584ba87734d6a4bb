#!/usr/bin/env bash
# Runs tests/i386/fault_frames_check.c as a 32-bit x86 program, the way Wine's 32-bit loader would run here.
#
#   tests/i386/fault_frames_test.sh native|emulated
#
# native: the kernel runs it. emulated: qemu runs it through binfmt_misc with the fault-frame layer, as
# tools/wine-harness.sh does in its emulated mode (the entry is registered when missing; removing it is the caller's
# business). Exits with the check's exit code.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly REPO
readonly TOOL=$REPO/tools/i386-emulation.sh
readonly SOURCE=$REPO/tests/i386/fault_frames_check.c CHECK=$REPO/build/i386/fault_frames_check

mode=${1:-}
[[ $mode == native || $mode == emulated ]] || { echo "usage: fault_frames_test.sh native|emulated" >&2; exit 2; }

mkdir -p "$(dirname "$CHECK")"
if [[ ! -f $CHECK || $SOURCE -nt $CHECK ]]; then
    gcc -m32 -O2 -Wall -Wextra -Werror -pthread -o "$CHECK.tmp.$$" "$SOURCE"
    mv "$CHECK.tmp.$$" "$CHECK"
fi

if [[ $mode == emulated ]]; then
    [[ $("$TOOL" current) == emulated ]] || "$TOOL" register
    # shellcheck source=tests/lib/harness.sh
    source "$REPO/tests/lib/harness.sh"
    adopt_env "$TOOL" env
fi
exec "$CHECK" "$mode"
