#!/usr/bin/env bash
# Anyone can rebuild the release and get the same bytes: clones the current commit into two fresh folders, one
# after the other (so at different times, in folders of different depth, under another time zone and umask),
# builds the package of a Windows preset in each and compares deskflip.exe, the zip and its checksum file.
#
#   tests/package/reproducible_test.sh [win32|win64]        default: win32
#
# Only committed work is compared: the clones are of HEAD. Each clone builds only deskflip.exe before cpack; the
# package target would build the tests too and then run the same cpack. Prints one PASS/FAIL line per check and
# last "package: N passed, M failed"; exits non-zero on any failure.
set -uo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly REPO
readonly PRESET=${1:-win32}
readonly T0=$EPOCHREALTIME
[[ $PRESET =~ ^win(32|64)$ ]] || { echo "reproducible_test: unknown preset '$PRESET' (win32, win64)" >&2; exit 2; }

# shellcheck source=tests/package/report.sh
source "$REPO/tests/package/report.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/deskflip-reproducible.XXXXXX")
readonly WORK
cleanup() {
    rm -rf "$WORK"
    if [[ $summarised == 0 ]]; then
        fail "the run ended early (see the messages above)"
        summary
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

COMMIT=$(git -C "$REPO" rev-parse HEAD)
readonly COMMIT
COMMIT_TIME=$(git -C "$REPO" log -1 --format=%ct "$COMMIT")
readonly COMMIT_TIME
echo "reproducible_test: commit $COMMIT, preset $PRESET, folder $WORK"
[[ -z $(git -C "$REPO" status --porcelain) ]] ||
    echo "reproducible_test: note: the working tree has changes that are not committed; this test builds the commit"

# build_in DIR [NAME=VALUE...] : clones the commit into DIR and builds its package there, with that environment.
# SOURCE_DATE_EPOCH is cleared: the build must find the commit's date itself.
build_in() {
    local dir=$1
    shift
    echo "-- clone and build in $dir (at $(elapsed) s; $*)"
    if ! { git clone -q "$REPO" "$dir" && git -C "$dir" checkout -q --detach "$COMMIT" &&
        (cd "$dir" && env -u SOURCE_DATE_EPOCH "$@" bash -c "
            cmake --preset $PRESET >/dev/null &&
            cmake --build --preset $PRESET -j2 --target deskflip &&
            cd build/$PRESET && cpack --config CPackConfig.cmake"); } >"$dir.log" 2>&1; then
        tail -n 30 "$dir.log"
        return 1
    fi
}

readonly ONE=$WORK/one/deskflip
readonly TWO=$WORK/second/build/folder/deskflip-copy
mkdir -p "$(dirname "$ONE")" "$(dirname "$TWO")"
with_umask() { (umask "$1" && "${@:2}"); }
check "build in $ONE" with_umask 0022 build_in "$ONE" TZ=UTC0
check "build in $TWO, later, with TZ=CST-8 and umask 0002" with_umask 0002 build_in "$TWO" TZ=CST-8

VERSION=$(sed -n 's/^project(deskflip VERSION \([0-9.]*\).*/\1/p' "$ONE/CMakeLists.txt")
readonly NAME=deskflip-$VERSION-$PRESET.zip
for file in deskflip.exe "$NAME" "$NAME.sha256"; do
    check "$file is byte-identical" cmp "$ONE/build/$PRESET/$file" "$TWO/build/$PRESET/$file"
done
echo "reproducible_test: $(cat "$ONE/build/$PRESET/$NAME.sha256" 2>/dev/null)," \
    "$(stat -c %s "$ONE/build/$PRESET/$NAME" 2>/dev/null) bytes"

# The zip's entries carry the commit's date (zipinfo shows the exact time of the entries' Unix time field).
expected=$(date -u -d "@$COMMIT_TIME" +%Y%m%d.%H%M%S)
entry_times=$(TZ=UTC0 zipinfo -T "$ONE/build/$PRESET/$NAME" 2>/dev/null | awk '/^-/ { print $7 }' | sort -u | xargs)
check "every entry of the zip carries the commit's date, $expected UTC" test "$entry_times" = "$expected"

summary
[[ $failed -eq 0 ]]
