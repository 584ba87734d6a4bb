#!/usr/bin/env bash
# Anyone can rebuild the release and get the same bytes: clones the current commit into two fresh folders and
# builds the package of a Windows preset in each, one after the other: once as root, once as an unprivileged user
# (another user and group id, at a later time, in a folder of another depth, under another time zone and umask).
# Compares deskflip.exe, the zip and its checksum file.
#
#   tests/package/reproducible_test.sh [win32|win64]        default: win32
#
# Runs as root, which it needs to build as another user (setpriv). The unprivileged build runs with the user and
# group id BUILDER_ID, which need no account: the clone is its own, and HOME a folder of its own.
#
# Only committed work is compared: the clones are of HEAD. Each clone builds only deskflip.exe before cpack; the
# package target would build the tests too and then run the same cpack. Prints one PASS/FAIL line per check and
# last "package: N passed, M failed"; exits non-zero on any failure.
set -uo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly REPO
readonly PRESET=${1:-win32}
readonly BUILDER_ID=54321
[[ $PRESET =~ ^win(32|64)$ ]] || { echo "reproducible_test: unknown preset '$PRESET' (win32, win64)" >&2; exit 2; }

readonly REPORT_NAME=package
# shellcheck source=tests/lib/report.sh
source "$REPO/tests/lib/report.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/deskflip-reproducible.XXXXXX")
readonly WORK
cleanup() {
    summarise_if_cut_short "$1"
    rm -rf "$WORK"
}
trap 'cleanup $?' EXIT
trap 'exit 130' INT TERM

COMMIT=$(git -C "$REPO" rev-parse HEAD)
readonly COMMIT
COMMIT_TIME=$(git -C "$REPO" log -1 --format=%ct "$COMMIT")
readonly COMMIT_TIME
echo "reproducible_test: commit $COMMIT, preset $PRESET, folder $WORK"
[[ -z $(git -C "$REPO" status --porcelain) ]] ||
    echo "reproducible_test: note: the working tree has changes that are not committed; this test builds the commit"

# build_in DIR OWNER COMMAND... : clones the commit into DIR, gives the clone to OWNER (UID:GID) and builds its
# package there, the build run by COMMAND (env NAME=VALUE..., as_builder ...). SOURCE_DATE_EPOCH is cleared: the
# build must find the commit's date itself.
build_in() {
    local dir=$1 owner=$2
    shift 2
    echo "-- clone and build in $dir (at $(elapsed) s; owner $owner; $*)"
    # No hard links into the repository's objects: the chown below would change their owner there too.
    if ! { git clone -q --no-hardlinks "$REPO" "$dir" && git -C "$dir" checkout -q --detach "$COMMIT" &&
        chown -R "$owner" "$dir" &&
        (cd "$dir" && "$@" env -u SOURCE_DATE_EPOCH bash -c "
            cmake --preset $PRESET >/dev/null &&
            cmake --build --preset $PRESET -j2 --target deskflip &&
            cd build/$PRESET && cpack --config CPackConfig.cmake"); } >"$dir.log" 2>&1; then
        tail -n 30 "$dir.log"
        return 1
    fi
}

# as_builder COMMAND... : runs COMMAND as the unprivileged builder, without root's capabilities, with a home of its
# own.
readonly BUILDER_HOME=$WORK/builder-home
as_builder() {
    setpriv --reuid="$BUILDER_ID" --regid="$BUILDER_ID" --clear-groups --inh-caps=-all env HOME="$BUILDER_HOME" "$@"
}

if ((EUID != 0)); then
    fail "this test runs as root, to build once as root and once as another user (run: sudo $0 $*)"
    summary
    exit 1
fi
readonly ONE=$WORK/one/deskflip
readonly TWO=$WORK/second/build/folder/deskflip-copy
mkdir -p "$(dirname "$ONE")" "$(dirname "$TWO")" "$BUILDER_HOME"
chown "$BUILDER_ID:$BUILDER_ID" "$BUILDER_HOME"
# The builder reaches its clone through these folders (mktemp made the first one private).
chmod 755 "$WORK" "$WORK/second" "$WORK/second/build" "$WORK/second/build/folder"
with_umask() { (umask "$1" && "${@:2}"); }
check "build in $ONE as root" with_umask 0022 build_in "$ONE" 0:0 env TZ=UTC0
check "build in $TWO, later, as user and group $BUILDER_ID, with TZ=CST-8 and umask 0002" \
    with_umask 0002 build_in "$TWO" "$BUILDER_ID:$BUILDER_ID" as_builder env TZ=CST-8

VERSION=$(sed -n 's/^project(deskflip VERSION \([0-9.]*\).*/\1/p' "$ONE/CMakeLists.txt")
readonly NAME=deskflip-$VERSION-$PRESET.zip
check_eq "the zips were written by root and by the builder" "0:0 $BUILDER_ID:$BUILDER_ID" \
    "$(stat -c %u:%g "$ONE/build/$PRESET/$NAME" "$TWO/build/$PRESET/$NAME" 2>&1 | xargs)"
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
