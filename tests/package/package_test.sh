#!/usr/bin/env bash
# The release zip as a user gets it: builds the package of a Windows preset, unpacks it into a fresh folder, checks
# its files, its checksum and the exe's version, then runs the unpacked exe under Wine until its window shows and
# ends it with Esc.
#
#   tests/package/package_test.sh [win32|win64]        default: win32
#
# Prints one PASS/FAIL line per check and last "package: N passed, M failed"; exits non-zero on any failure. The
# output of the unpacked exe goes to build/<preset>/package_test.log.
set -uo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly REPO
readonly HARNESS=$REPO/tools/wine-harness.sh
readonly PRESET=${1:-win32}
readonly BUILD=$REPO/build/$PRESET
readonly T0=$EPOCHREALTIME
[[ $PRESET =~ ^win(32|64)$ ]] || { echo "package_test: unknown preset '$PRESET' (win32, win64)" >&2; exit 2; }
cd "$REPO" || exit 2

# shellcheck source=tests/package/report.sh
source "$REPO/tests/package/report.sh"

UNPACKED=$(mktemp -d "${TMPDIR:-/tmp}/deskflip-unpacked.XXXXXX")
readonly UNPACKED
app_pid=''
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    rm -rf "$UNPACKED"
    if [[ $summarised == 0 ]]; then
        fail "the run ended early (see the messages above)"
        summary
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ----------------------------------------------------------------------------------------------------------------
# Build the package

if ! { cmake --preset "$PRESET" >/dev/null && cmake --build --preset "$PRESET" -j2 --target package; }; then
    fail "cmake --build --preset $PRESET --target package"
    summary
    exit 1
fi
pass "cmake --build --preset $PRESET --target package"

VERSION=$(sed -n 's/^project(deskflip VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
readonly VERSION
readonly ZIP=$BUILD/deskflip-$VERSION-$PRESET.zip
if [[ ! -f $ZIP ]]; then
    fail "the package is named after the project version: $(basename "$ZIP")" \
        "(found: $(cd "$BUILD" && echo deskflip-*.zip))"
    summary
    exit 1
fi
pass "the package is named after the project version: $(basename "$ZIP")"
# The .sha256 beside the zip names it and holds its checksum, as `sha256sum -c` reads it.
checksum_matches() {
    [[ $(awk '{ print $2 }' "$ZIP.sha256") == "$(basename "$ZIP")" ]] &&
        (cd "$BUILD" && sha256sum --quiet -c "$ZIP.sha256")
}
check "its .sha256 names it and matches it ($(cut -c1-16 "$ZIP.sha256")...)" checksum_matches

# ----------------------------------------------------------------------------------------------------------------
# Unpack and look at the files

check_eq "the zip holds exactly deskflip.exe, LICENSE, README.txt" "deskflip.exe LICENSE README.txt" \
    "$(unzip -Z1 "$ZIP" | xargs)"
unzip -q "$ZIP" -d "$UNPACKED" || fail "unzip $ZIP"
check "the unpacked exe is the one built" cmp -s "$UNPACKED/deskflip.exe" "$BUILD/deskflip.exe"
check "the unpacked LICENSE is the repository's" cmp -s "$UNPACKED/LICENSE" LICENSE

readonly USAGE=$UNPACKED/README.txt
check_eq "README.txt starts with the UTF-8 byte-order mark" "efbbbf" \
    "$(head -c3 "$USAGE" | od -An -tx1 | tr -d ' \n')"
check "README.txt is valid UTF-8" iconv -f UTF-8 -t UTF-8 -o /dev/null "$USAGE"
check_eq "README.txt ends every line with CR LF" 0 "$(grep -c $'[^\r]$\|^$' "$USAGE")"
check_eq "README.txt names the version in its Chinese and English parts" 2 \
    "$(sed $'1s/^\xef\xbb\xbf//' "$USAGE" | grep -c "^deskflip $VERSION"$'\r$')"
check "README.txt names the start button as the window shows it" grep -q "摸鱼：启动" "$USAGE"

# The version resource and the manifest, as the resource compiler reads them back from the exe.
case $PRESET in
    win32) RC_COMPILER=i686-w64-mingw32-windres ;;
    win64) RC_COMPILER=x86_64-w64-mingw32-windres ;;
esac
resources=$("$RC_COMPILER" -i "$UNPACKED/deskflip.exe" -O rc)
IFS=. read -r major minor patch <<<"$VERSION"
check_eq "version resource: FILEVERSION and PRODUCTVERSION" \
    "FILEVERSION $major, $minor, $patch, 0;PRODUCTVERSION $major, $minor, $patch, 0" \
    "$(sed -n 's/^ *\(FILEVERSION\|PRODUCTVERSION\) /\1 /p' <<<"$resources" | paste -sd';')"
check_eq "version resource: the FileVersion and ProductVersion texts" "$VERSION $VERSION" \
    "$(sed -n 's/^ *VALUE "\(File\|Product\)Version", "\(.*\)"$/\2/p' <<<"$resources" | xargs)"
check_eq "manifest: the program's assembly version" "$VERSION.0" \
    "$(grep -o 'name=""deskflip"" version=""[0-9.]*""' <<<"$resources" | sed 's/.*version=""\([0-9.]*\)""/\1/')"

# ----------------------------------------------------------------------------------------------------------------
# Run the unpacked exe until its window shows, then end it with Esc

readonly PROBE=$BUILD/tools/e2e/window_probe.exe
probe() { wine "$PROBE" "$@" </dev/null 2>/dev/null 8>&- | tr -d '\r'; }
fact() { sed -n "s/^$1=//p" <<<"$2" | head -n1; }
main_visible() { [[ $(fact visible "$(probe main deskflip.exe)") == 1 ]]; }
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
# wait_for SECONDS COMMAND... : polls COMMAND every 50 ms until it succeeds; fails after SECONDS.
wait_for() {
    local deadline
    deadline=$(awk -v t="$EPOCHREALTIME" -v s="$1" 'BEGIN { printf "%.3f", t + s }')
    shift
    until "$@"; do
        awk -v t="$EPOCHREALTIME" -v d="$deadline" 'BEGIN { exit !(t > d) }' && return 1
        sleep 0.05
    done
}

eval "$("$HARNESS" env)"
# The end-to-end scripts drive the same pointer and keyboard: one run at a time per desktop. Descriptor 8 holds the
# lock and must not reach the Windows programs (Wine's background processes would keep it).
exec 8>"$WINEPREFIX.e2e.lock"
flock -w 300 8 || { fail "another end-to-end run holds $WINEPREFIX.e2e.lock"; summary; exit 1; }
if probe main deskflip.exe >/dev/null; then
    fail "a deskflip window is already open on this desktop (the test's launch would be a second launch)"
    summary
    exit 1
fi

"$HARNESS" run "$UNPACKED/deskflip.exe" </dev/null >"$BUILD/package_test.log" 2>&1 8>&- &
app_pid=$!
if ! wait_for 15 main_visible; then
    fail "the unpacked deskflip.exe shows its window"
    summary
    exit 1
fi
pass "the unpacked deskflip.exe shows its window"

# A click on the label gives the window the keyboard (the label does nothing), then Esc closes it. Points of the
# probe are relative to the X window of Wine's virtual desktop: the largest of explorer's top-level windows.
desktop_origin() {
    local window WIDTH HEIGHT X Y best_area=0 origin=""
    for window in $(xdotool search --maxdepth 1 --classname '^explorer\.exe$'); do
        eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
        if ((WIDTH * HEIGHT > best_area)); then best_area=$((WIDTH * HEIGHT)) origin="$X $Y"; fi
    done
    echo "$origin"
}
label_rect() {
    local facts i
    facts=$(probe main deskflip.exe)
    for ((i = 0; i < $(fact children "$facts"); i++)); do
        [[ $(fact "child$i.text" "$facts") == "调整为最后一个桌面" ]] && fact "child$i.screen_rect" "$facts"
    done
}
read -r desktop_x desktop_y <<<"$(desktop_origin)"
read -r left top width height <<<"$(label_rect)"
xdotool mousemove $((desktop_x + left + width / 2)) $((desktop_y + top + height / 2)) click 1
sleep 0.2
xdotool key Escape
if wait_for 5 ended; then
    wait "$app_pid"
    exit_code=$?
    app_pid=''
else
    exit_code="still running"   # ended on the way out
fi
check_eq "Esc ends it with exit code 0" 0 "$exit_code"

summary
[[ $failed -eq 0 ]]
