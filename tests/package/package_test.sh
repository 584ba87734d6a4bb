#!/usr/bin/env bash
# The release zip as a user gets it: builds the package of a Windows preset, unpacks it into a fresh folder, checks
# its files, its checksum and the exe's version, then runs the unpacked exe under Wine until its window shows and
# ends it with Esc.
#
#   tests/package/package_test.sh [win32|win64]        default: win32
#
# Prints one PASS/FAIL line per check and last "package: N passed, M failed"; exits non-zero on any failure. The
# output of the unpacked exe goes to build/package-artifacts/<preset>/.
set -uo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly REPO
readonly HARNESS=$REPO/tools/wine-harness.sh
readonly PRESET=${1:-win32}
readonly BUILD=$REPO/build/$PRESET
readonly ARTIFACTS=$REPO/build/package-artifacts/$PRESET
[[ $PRESET =~ ^win(32|64)$ ]] || { echo "package_test: unknown preset '$PRESET' (win32, win64)" >&2; exit 2; }
cd "$REPO" || exit 2

readonly REPORT_NAME=package
# shellcheck source=tests/lib/report.sh
source "$REPO/tests/lib/report.sh"
# shellcheck source=tests/lib/wait.sh
source "$REPO/tests/lib/wait.sh"
# shellcheck source=tests/lib/harness.sh
source "$REPO/tests/lib/harness.sh"
# shellcheck source=tests/lib/probe.sh
source "$REPO/tests/lib/probe.sh"
# shellcheck source=tests/lib/clicks.sh
source "$REPO/tests/lib/clicks.sh"
# shellcheck source=tests/lib/input.sh
source "$REPO/tests/lib/input.sh"

UNPACKED=$(mktemp -d "${TMPDIR:-/tmp}/deskflip-unpacked.XXXXXX")
readonly UNPACKED
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
cleanup() {
    summarise_if_cut_short "$1"
    stop_started
    rm -rf "$UNPACKED"
}
trap 'cleanup $?' EXIT
trap 'exit 130' INT TERM
# stop_here DESCRIPTION : a failed check that the rest needs; the run ends with its summary.
stop_here() {
    fail "$1"
    summary
    exit 1
}

# ----------------------------------------------------------------------------------------------------------------
# Build the package

if ! { cmake --preset "$PRESET" >/dev/null && cmake --build --preset "$PRESET" -j2 --target package; }; then
    stop_here "cmake --build --preset $PRESET --target package"
fi
pass "cmake --build --preset $PRESET --target package"

VERSION=$(sed -n 's/^project(deskflip VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
readonly VERSION
readonly ZIP=$BUILD/deskflip-$VERSION-$PRESET.zip
if [[ ! -f $ZIP ]]; then
    stop_here "the package is named after the project version: $(basename "$ZIP") (found: $(cd "$BUILD" && echo deskflip-*.zip))"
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
adopt_env "$HARNESS" env || stop_here "the Wine harness comes up"
lock_desktop || stop_here "no other run drives the desktop of $WINEPREFIX"
if main_facts >/dev/null; then
    stop_here "a deskflip window is already open on this desktop (the test's launch would be a second launch)"
fi

app_pid=''
launch app_pid "$UNPACKED/deskflip.exe"
window_appears "$app_pid" || stop_here "the unpacked deskflip.exe shows its window"
pass "the unpacked deskflip.exe shows its window"

# A click on the label gives the window the keyboard (the label does nothing), then Esc closes it.
locate_desktop || stop_here "the Wine virtual desktop is found"
learn_double_click || stop_here "the system tells when two clicks make a double-click"
click_control label
xdotool key Escape
await_exit "$app_pid" "$EXIT_SECONDS"
check_eq "Esc ends it with exit code 0" 0 "$EXIT_CODE"

summary
[[ $failed -eq 0 ]]
