#!/usr/bin/env bash
# Screenshots of the real window at 96, 144 and 192 DPI under Wine, for docs/dpi.md.
#
#   tools/dpi-screenshots.sh [BUILD] [OUT]    BUILD: a win32 or win64 build tree (default build/win32);
#                                             OUT: where the PNGs go (default docs/), window-<dpi>dpi.png
#
# Each shot is the program's window as Wine draws it at that LogPixels (tests/app/at_dpi.sh), cut out of the
# display by the window's rectangle, which the e2e probe reports.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly REPO

# shoot BUILD OUT : one shot, in the display and prefix of the DPI that at_dpi.sh set.
shoot() {
    readonly BUILD=$1 OUT=$2 HARNESS=$REPO/tools/wine-harness.sh PROBE=$1/tools/e2e/window_probe.exe
    ARTIFACTS=$(mktemp -d)
    readonly ARTIFACTS
    # shellcheck source=../tests/lib/wait.sh
    source "$REPO/tests/lib/wait.sh"
    # shellcheck source=../tests/lib/probe.sh
    source "$REPO/tests/lib/probe.sh"
    trap 'stop_started; rm -rf "$ARTIFACTS"' EXIT

    local program dpi=$DESKFLIP_EXPECTED_DPI left top width height
    launch program "$BUILD/deskflip.exe"
    wait_for "$START_SECONDS" main_visible || { echo "dpi-screenshots: no window at $dpi DPI" >&2; return 1; }
    sleep 0.5   # the first paint
    read -r left top width height <<<"$(main_fact rect)"
    import -window root -crop "${width}x${height}+${left}+${top}" +repage "$OUT/window-${dpi}dpi.png"
    echo "$dpi DPI: window at $left $top, $width x $height -> $OUT/window-${dpi}dpi.png"
}

if [[ ${1:-} == --shoot ]]; then
    shift
    shoot "$@"
    exit
fi

build=$(cd "${1:-$REPO/build/win32}" && pwd)
out=$(mkdir -p "${2:-$REPO/docs}" && cd "${2:-$REPO/docs}" && pwd)
[[ -f $build/deskflip.exe && -f $build/tools/e2e/window_probe.exe ]] ||
    { echo "dpi-screenshots: build $build first" >&2; exit 2; }
for dpi in 96 144 192; do
    "$REPO/tests/app/at_dpi.sh" "$dpi" "$0" --shoot "$build" "$out"
done
