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
BUILD=$(cd "${1:-$REPO/build/win32}" && pwd)
OUT=$(mkdir -p "${2:-$REPO/docs}" && cd "${2:-$REPO/docs}" && pwd)
export BUILD OUT HARNESS=$REPO/tools/wine-harness.sh PROBE=$BUILD/tools/e2e/window_probe.exe
[[ -f $BUILD/deskflip.exe && -f $PROBE ]] || { echo "dpi-screenshots: build $BUILD first" >&2; exit 2; }

# One shot, run by at_dpi.sh with the display and prefix of that DPI.
shoot() {
    local rect="" program
    "$HARNESS" run "$BUILD/deskflip.exe" >/dev/null 2>&1 &
    program=$!
    for _ in $(seq 100); do
        rect=$("$HARNESS" run "$PROBE" main deskflip.exe 2>/dev/null | tr -d '\r' | sed -n 's/^rect=//p') || true
        [[ -n $rect ]] && break
        sleep 0.1
    done
    [[ -n $rect ]] || { echo "dpi-screenshots: no window at $DESKFLIP_EXPECTED_DPI DPI" >&2; kill "$program"; return 1; }
    sleep 0.5   # the first paint
    read -r left top width height <<<"$rect"
    import -window root -crop "${width}x${height}+${left}+${top}" +repage "$OUT/window-${DESKFLIP_EXPECTED_DPI}dpi.png"
    echo "$DESKFLIP_EXPECTED_DPI DPI: window at $left $top, $width x $height -> $OUT/window-${DESKFLIP_EXPECTED_DPI}dpi.png"
    wine taskkill /im deskflip.exe </dev/null >/dev/null 2>&1 || true
    wait "$program" || true
}
export -f shoot

for dpi in 96 144 192; do
    "$REPO/tests/app/at_dpi.sh" "$dpi" bash -c shoot
done
