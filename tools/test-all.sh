#!/usr/bin/env bash
# Builds and tests every preset (native with sanitizers, then the 32- and 64-bit Windows builds under Wine),
# then runs the end-to-end scripts in tests/e2e and the release package tests in tests/package, and last the
# Windows suites and the end-to-end checks once more under the other Debian release's Wine. Exits non-zero if any
# step fails; a stage that cannot run fails with its reason.
#
#   tools/test-all.sh [STAGE...]     stages: linux win32 win64 e2e package emulated second-wine
#                                    (default: all, in that order)
#
# 32-bit x86 code (Wine's loader for the i686 program) runs natively where the kernel allows it, else under qemu's
# user-mode emulator (tools/i386-emulation.sh). Every run proves both paths: on a machine that runs i386 code, the
# stage "emulated" runs the i686 tests and the end-to-end test once more under the emulator, in a prefix of their
# own, with the emulator registered for that stage's commands only. On a machine that refuses i386 code every
# Windows stage is already emulated, and that stage only says so.
#
# The stage "second-wine" runs the host's Windows builds (nothing is rebuilt) under the Wine of the other Debian
# release, in a root that tools/second-wine.sh makes and keeps in a cache; the root is made in the background from
# the start of the run, while the builds run. The summary gives each Wine's counts.
set -uo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly REPO
readonly HARNESS=$REPO/tools/wine-harness.sh I386_TOOL=$REPO/tools/i386-emulation.sh
readonly SECOND_WINE=$REPO/tools/second-wine.sh
cd "$REPO" || exit
# A hung program under Wine must fail its step, not eat the CI budget (the test presets time out each ctest test).
readonly E2E_TIMEOUT=600

stages=("$@")
[[ ${#stages[@]} -gt 0 ]] || stages=(linux win32 win64 e2e package emulated second-wine)
for stage in "${stages[@]}"; do
    [[ $stage =~ ^(linux|win32|win64|e2e|package|emulated|second-wine)$ ]] ||
        { echo "test-all: unknown stage '$stage' (linux, win32, win64, e2e, package, emulated, second-wine)" >&2
          exit 2; }
done
in_run() { [[ " ${stages[*]} " == *" $1 "* ]]; }

summary=()
failed=()
declare -A i386_wines=()   # how i386 code ran in this run (native, emulated) -> the Wines it ran under
declare -A wine_counts=()  # a Wine -> the counts of its suites and end-to-end checks
wines=()                   # the Wines of this run, in order
emulator_registered=0
root_maker=''              # the background process that makes the second Wine's root
second_wine_run=()         # the command prefix that runs a command in the second Wine's root, once it is there
readonly start_all=$EPOCHREALTIME
mkdir -p "$REPO/build"
STEP_LOG=$(mktemp "$REPO/build/test-all-step.XXXXXX")
readonly STEP_LOG

elapsed_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

# step NAME COMMAND... : runs one step, prints its wall time, records the outcome.
step() {
    local name=$1 t0=$EPOCHREALTIME rc
    shift
    echo "==> $name: $*"
    "$@"
    rc=$?
    local secs
    secs=$(elapsed_since "$t0")
    if [[ $rc -eq 0 ]]; then
        echo "==> $name: ok (${secs} s)"
        summary+=("ok   ${secs}s $name")
    else
        echo "==> $name: FAILED with exit code $rc (${secs} s)"
        summary+=("FAIL ${secs}s $name")
        failed+=("$name")
    fi
    return "$rc"
}

# counted_step WINE NAME COMMAND... : a step of ctest or an end-to-end script under WINE, whose counts of passed
# and failed tests are read from its output and kept for that Wine's line of the summary.
counted_step() {
    local wine=$1 name=$2 rc
    shift 2
    step "$name" logged "$@"
    rc=$?
    local counts
    counts=$(awk '
        / tests failed out of / { total = $NF; failed = $(NF - 4); printf "%d/%d", total - failed, total; exit }
        /^[a-z0-9_]+: [0-9]+ passed, [0-9]+ failed$/ { printf "%d/%d", $2, $2 + $4; exit }' "$STEP_LOG")
    note_counts "$wine" "$name ${counts:-no count}"
    return "$rc"
}

# logged COMMAND... : runs COMMAND with its output in STEP_LOG, shown as it comes. Not through a pipe: a Windows
# program that a test left running (Wine ends it with its server) would hold the pipe open and the run would wait.
logged_pid=''
logged() {
    "$@" >"$STEP_LOG" 2>&1 </dev/null &
    logged_pid=$!
    tail -n +1 -s 0.2 -f --pid="$logged_pid" "$STEP_LOG"
    wait "$logged_pid"
    local rc=$?
    logged_pid=''
    return "$rc"
}

note_counts() {
    [[ -v "wine_counts[$1]" ]] || wines+=("$1")
    wine_counts[$1]+="${wine_counts[$1]:+, }$2"
}

# fail_step NAME REASON : a step that cannot run.
fail_step() {
    echo "==> $1: FAILED: $2"
    summary+=("FAIL $1: $2")
    failed+=("$1")
    return 1
}

# note_path MODE WINE : i386 code ran as MODE under WINE.
note_path() { [[ " ${i386_wines[$1]:-} " == *" $2 "* ]] || i386_wines[$1]+="${i386_wines[$1]:+, }$2"; }

i386_line() {
    local mode line=
    for mode in native emulated; do
        [[ -v "i386_wines[$mode]" ]] && line+="${line:+; }$mode (${i386_wines[$mode]})"
    done
    echo "${line:-not at all}"
}

finish() {
    [[ -z $logged_pid ]] || kill "$logged_pid" 2>/dev/null
    if [[ -n $root_maker ]]; then
        kill -- "-$root_maker" 2>/dev/null && wait "$root_maker" 2>/dev/null
    fi
    if [[ $emulator_registered == 1 ]]; then
        "$I386_TOOL" unregister || echo "test-all: could not remove the emulator's binfmt_misc entry" >&2
    fi
    "$HARNESS" down >/dev/null 2>&1 || true
    DESKFLIP_I386=emulated "$HARNESS" down >/dev/null 2>&1 || true
    [[ ${#second_wine_run[@]} -eq 0 ]] || "${second_wine_run[@]}" "$HARNESS" down >/dev/null 2>&1 || true
    rm -f "$STEP_LOG"
    echo
    echo "==> summary"
    printf '    %s\n' "${summary[@]}"
    local wine
    for wine in "${wines[@]}"; do
        echo "    $wine: ${wine_counts[$wine]}"
    done
    echo "    i386 code ran: $(i386_line)"
    local total
    total=$(elapsed_since "$start_all")
    if [[ ${#failed[@]} -eq 0 ]]; then
        echo "test-all: PASSED (${#summary[@]} steps, ${total} s)"
    else
        echo "test-all: FAILED (${#failed[@]} of ${#summary[@]} steps: ${failed[*]}; ${total} s)"
    fi
}
trap finish EXIT
trap "exit 130" INT TERM

# The second Wine's root is made (or checked) in the background from the start, while the builds run; its own
# session, so that an interrupted run can end it with everything it started.
if in_run second-wine; then
    readonly ROOT_LOG=$REPO/build/second-wine-root.log
    setsid nice -n 5 "$SECOND_WINE" make </dev/null >"$ROOT_LOG" 2>&1 &
    root_maker=$!
    readonly root_maker_start=$EPOCHREALTIME
    echo "==> second-wine root: being made in the background (log: $ROOT_LOG)"
fi

# How this machine runs i386 code: native, or emulated where the kernel refuses it.
DEFAULT_MODE=$("$I386_TOOL" mode) || DEFAULT_MODE=
readonly DEFAULT_MODE
echo "==> i386 code: ${DEFAULT_MODE:-unknown (tools/setup-debian.sh not run?)} for the Windows stages"

# This machine's Wine, as the summary names it.
# wine_name [PREFIX-COMMAND...] : "Wine 8.0", as the Wine's 64-bit loader (started under the prefix command) says.
wine_name() {
    local version
    version=$("$@" /usr/lib/wine/wine64 --version 2>/dev/null) || version=unknown
    echo "Wine $(sed -E 's/^wine-([^ ]+).*/\1/' <<<"$version")"
}
HOST_WINE="$(wine_name) on this machine"
readonly HOST_WINE

# wine_up MODE : prepares the harness for MODE, so that a fresh prefix is not charged to one test's time.
wine_up() {
    [[ -n $DEFAULT_MODE ]] || { fail_step "wine up" "cannot tell how this machine runs i386 code"; return; }
    note_path "$1" "$HOST_WINE"
    step "wine up ($1)" env DESKFLIP_I386="$1" "$HARNESS" up
}

run_preset() {
    local preset=$1
    if [[ $preset == win* ]]; then
        wine_up "$DEFAULT_MODE" || return
    fi
    if [[ $preset == win32 ]]; then
        step "i386 faults ($DEFAULT_MODE)" tests/i386/fault_frames_test.sh "$DEFAULT_MODE" || return
    fi
    local -a test=(step)
    [[ $preset == linux ]] || test=(counted_step "$HOST_WINE")
    step "$preset configure" cmake --preset "$preset" &&
        step "$preset build" cmake --build --preset "$preset" -j2 &&
        "${test[@]}" "$preset test" env DESKFLIP_I386="$DEFAULT_MODE" \
            ctest --preset "$preset"
}

# run_e2e MODE WINE BUILD... : the end-to-end scripts against each build under WINE, with i386 code run as MODE
# (under the command prefix in the array EMULATE, when set: the emulator's namespace, or the second Wine's root).
EMULATE=() EMULATE_NAME=''
run_e2e() {
    local mode=$1 wine=$2 script build name
    shift 2
    shopt -s nullglob
    for script in tests/e2e/*.sh; do
        for build in "$@"; do
            name="e2e $(basename "$script" .sh) $build ($mode${EMULATE_NAME:+, $EMULATE_NAME})"
            [[ -f build/$build/deskflip.exe ]] ||
                { fail_step "$name" "build/$build is not built (stage $build)"; continue; }
            note_path "$mode" "$wine"
            counted_step "$wine" "$name" "${EMULATE[@]}" \
                env DESKFLIP_I386="$mode" timeout "$E2E_TIMEOUT" bash "$script" "build/$build"
            # Each run on a desktop of its own: a window that one run leaves behind (notepad outlives the start.exe
            # that the script ends) would be counted by the next run's taskbar check.
            "${EMULATE[@]}" env DESKFLIP_I386="$mode" "$HARNESS" down >/dev/null 2>&1
        done
    done
}

# The i686 program's tests and end-to-end test once more, under the emulator.
run_emulated() {
    if [[ $DEFAULT_MODE == emulated ]]; then
        echo "==> emulated: this machine refuses i386 code, so the win32 and e2e stages above ran under the emulator"
        summary+=("ok   emulated: the win32 and e2e stages ran emulated")
        return
    fi
    [[ -n $DEFAULT_MODE ]] || { fail_step "emulated" "cannot tell how this machine runs i386 code"; return; }
    [[ -f build/win32/deskflip.exe ]] || { fail_step "emulated" "build/win32 is not built (stage win32)"; return; }
    # The emulator is registered for this stage's own commands only, in a namespace of their own, so nothing else on
    # the machine runs emulated meanwhile and nothing is left to remove. A kernel that cannot do that gets the
    # registration for the whole machine during the stage.
    EMULATE=("$I386_TOOL" isolated)
    if ! "$I386_TOOL" isolated true; then
        echo "==> emulated: registering the emulator for the whole machine during this stage"
        EMULATE=()
        emulator_registered=1
        step "emulated register" "$I386_TOOL" register || return
    fi
    note_path emulated "$HOST_WINE"
    step "i386 faults (emulated)" "${EMULATE[@]}" tests/i386/fault_frames_test.sh emulated &&
        step "wine up (emulated)" "${EMULATE[@]}" env DESKFLIP_I386=emulated "$HARNESS" up &&
        counted_step "$HOST_WINE" "win32 test (emulated)" "${EMULATE[@]}" env DESKFLIP_I386=emulated \
            ctest --preset win32 &&
        run_e2e emulated "$HOST_WINE" win32
    DESKFLIP_I386=emulated "$HARNESS" down >/dev/null 2>&1
    if [[ $emulator_registered == 1 ]]; then
        step "emulated unregister" "$I386_TOOL" unregister && emulator_registered=0
    fi
    EMULATE=()
}

# The release zips: the package test for the product (and for the 64-bit build when this run builds it), then the
# product's package built in two fresh clones must come out byte for byte the same.
readonly PACKAGE_TIMEOUT=1200
run_package() {
    local preset
    local -a builds=(win32)
    in_run win64 && builds+=(win64)
    [[ -n $DEFAULT_MODE ]] && note_path "$DEFAULT_MODE" "$HOST_WINE"   # the package test runs the unpacked exe
    for preset in "${builds[@]}"; do
        step "package test $preset" env DESKFLIP_I386="$DEFAULT_MODE" timeout "$PACKAGE_TIMEOUT" bash tests/package/package_test.sh "$preset"
    done
    step "package reproducible win32" env DESKFLIP_I386="$DEFAULT_MODE" timeout "$PACKAGE_TIMEOUT" bash tests/package/reproducible_test.sh win32
}

# wait_for_root : waits for the background maker of the second Wine's root and prints its log.
wait_for_root() {
    local rc=0
    wait "$root_maker" || rc=$?
    root_maker=''
    cat "$ROOT_LOG"
    echo "second-wine root: made or checked in $(elapsed_since "$root_maker_start") s since the start of the run"
    return "$rc"
}

# The Windows suites and the end-to-end checks of the builds made above, under the other Debian release's Wine, in
# its root, with i386 code run as on this machine. Nothing is rebuilt: the checkout is mounted in the root at its
# own path. A prefix of its own, since the two Wines must not share one.
run_second_wine() {
    [[ -n $DEFAULT_MODE ]] || { fail_step "second-wine" "cannot tell how this machine runs i386 code"; return; }
    step "second-wine root" wait_for_root || return
    local release wine preset
    release=$("$SECOND_WINE" release)
    wine="$(wine_name "$SECOND_WINE" run) in the $release root"
    if [[ $DEFAULT_MODE == emulated ]]; then
        # The host's entry routes the root's i386 programs too; its interpreter is opened when it is registered.
        step "second-wine register" "$I386_TOOL" register || return
    fi
    second_wine_run=("$SECOND_WINE" run env DESKFLIP_I386="$DEFAULT_MODE"
        DESKFLIP_WINEPREFIX="$REPO/build/wine/$release-$DEFAULT_MODE")
    note_path "$DEFAULT_MODE" "$wine"
    step "wine up ($DEFAULT_MODE, $release)" "${second_wine_run[@]}" "$HARNESS" up || return
    local -a builds=()
    for preset in win32 win64; do
        # The product always; the 64-bit build when this run builds it or it is built.
        [[ $preset == win32 ]] || in_run win64 || [[ -f build/$preset/CTestTestfile.cmake ]] || continue
        builds+=("$preset")
        if [[ -f build/$preset/CTestTestfile.cmake ]]; then
            counted_step "$wine" "$preset test ($release)" "${second_wine_run[@]}" ctest --preset "$preset"
        else
            fail_step "$preset test ($release)" "build/$preset is not built (stage $preset)"
        fi
    done
    EMULATE=("${second_wine_run[@]}") EMULATE_NAME=$release
    run_e2e "$DEFAULT_MODE" "$wine" "${builds[@]}"
    EMULATE=() EMULATE_NAME=''
    "${second_wine_run[@]}" "$HARNESS" down >/dev/null 2>&1
    second_wine_run=()
}

for stage in "${stages[@]}"; do
    case $stage in
        linux | win32 | win64) run_preset "$stage" ;;
        e2e)
            # The product (build/win32), and the 64-bit build as well when this run builds it.
            builds=(win32)
            in_run win64 && builds+=(win64)
            run_e2e "$DEFAULT_MODE" "$HOST_WINE" "${builds[@]}"
            ;;
        emulated) run_emulated ;;
        package) run_package ;;
        second-wine) run_second_wine ;;
    esac
done

[[ ${#failed[@]} -eq 0 ]]
