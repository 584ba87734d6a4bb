#!/usr/bin/env bash
# Runs a command under Wine with Windows at one display scale.
#
#   at_dpi.sh DPI COMMAND [ARGS]     e.g. at_dpi.sh 144 tools/wine-harness.sh run --expect REGEX test.exe
#   at_dpi.sh down                   stops that prefix's wineserver and display (ctest runs it after the last DPI)
#
# The scale is Wine's LogPixels (HKCU\Control Panel\Desktop), which Wine 8 reads as each program starts, so the
# value can change between runs without restarting the wineserver. The harness's own prefix stays at 96 DPI for
# the other tests: this one is the harness's prefix with "-dpi" appended, with its own display and wineserver,
# made once. COMMAND runs with that prefix in DESKFLIP_WINEPREFIX, the harness's environment (`wine-harness.sh
# env`) and the DPI in DESKFLIP_EXPECTED_DPI. Runs are one at a time (a lock beside the prefix), also across build
# trees, since they share the value.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
harness=$repo/tools/wine-harness.sh
# shellcheck source=../lib/harness.sh
source "$repo/tests/lib/harness.sh"

base=${DESKFLIP_WINEPREFIX:-$repo/build/wine/$("$harness" mode)}
export DESKFLIP_WINEPREFIX=$base-dpi
if [[ $# -eq 1 && $1 == down ]]; then
    exec "$harness" down
fi
[[ $# -ge 2 && $1 =~ ^[0-9]+$ ]] || { echo "usage: at_dpi.sh DPI COMMAND [ARGS] | at_dpi.sh down" >&2; exit 2; }
dpi=$1
shift
export DESKFLIP_EXPECTED_DPI=$dpi
mkdir -p "$(dirname "$DESKFLIP_WINEPREFIX")"
exec 8>"$DESKFLIP_WINEPREFIX.dpi-lock"
flock 8
# Nothing started from here on may inherit the lock: a wineserver would hold it for as long as it lingers.
adopt_env "$harness" env 8>&-
key='HKCU\Control Panel\Desktop'
if ! wine reg query "$key" /v LogPixels </dev/null 2>/dev/null 8>&- | tr -d '\r' |
    grep -Eqi "REG_DWORD\s+0x0*$(printf %x "$dpi")$"; then
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1 8>&- ||
        { echo "at_dpi: cannot set LogPixels to $dpi" >&2; exit 1; }
fi
"$@" 8>&-
