#!/usr/bin/env bash
# Builds and tests every preset (native with sanitizers, then the 32- and 64-bit Windows builds under Wine),
# then runs the end-to-end scripts in tests/e2e and the release package tests in tests/package. Exits non-zero if
# any step fails; a stage that cannot run fails with its reason.
#
#   tools/test-all.sh [STAGE...]     stages: linux win32 win64 e2e package emulated (default: all, in that order)
#
# 32-bit x86 code (Wine's loader for the i686 program) runs natively where the kernel allows it, else under qemu's
# user-mode emulator (tools/i386-emulation.sh). Every run proves both paths: on a machine that runs i386 code, the
# stage "emulated" runs the i686 tests and the end-to-end test once more under the emulator, in a prefix of their
# own, with the emulator registered for that stage's commands only. On a machine that refuses i386 code every
# Windows stage is already emulated, and that stage only says so.
set -uo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly REPO
readonly HARNESS=$REPO/tools/wine-harness.sh I386_TOOL=$REPO/tools/i386-emulation.sh
cd "$REPO" || exit
# A hung program under Wine must fail its step, not eat the CI budget (the test presets time out each ctest test).
readonly E2E_TIMEOUT=600

stages=("$@")
[[ ${#stages[@]} -gt 0 ]] || stages=(linux win32 win64 e2e package emulated)
for stage in "${stages[@]}"; do
    [[ $stage =~ ^(linux|win32|win64|e2e|package|emulated)$ ]] ||
        { echo "test-all: unknown stage '$stage' (linux, win32, win64, e2e, package, emulated)" >&2; exit 2; }
done

summary=()
failed=()
i386_paths=()   # how i386 code ran in this run: native, emulated
emulator_registered=0
readonly start_all=$EPOCHREALTIME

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

# fail_step NAME REASON : a step that cannot run.
fail_step() {
    echo "==> $1: FAILED: $2"
    summary+=("FAIL $1: $2")
    failed+=("$1")
    return 1
}

note_path() { [[ " ${i386_paths[*]} " == *" $1 "* ]] || i386_paths+=("$1"); }

finish() {
    if [[ $emulator_registered == 1 ]]; then
        "$I386_TOOL" unregister || echo "test-all: could not remove the emulator's binfmt_misc entry" >&2
    fi
    "$HARNESS" down >/dev/null 2>&1 || true
    DESKFLIP_I386=emulated "$HARNESS" down >/dev/null 2>&1 || true
    echo
    echo "==> summary"
    printf '    %s\n' "${summary[@]}"
    echo "    i386 code ran: ${i386_paths[*]:-not at all}"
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

# How this machine's kernel treats i386 code: native, or refused (then every Windows stage emulates it).
I386_KERNEL=$("$I386_TOOL" kernel) || I386_KERNEL=
readonly I386_KERNEL
case $I386_KERNEL in
    native) readonly DEFAULT_MODE=native ;;
    refused) readonly DEFAULT_MODE=emulated ;;
    *) readonly DEFAULT_MODE= ;;
esac
echo "==> i386 code: ${DEFAULT_MODE:-unknown (tools/setup-debian.sh not run?)} for the Windows stages"

# wine_up MODE : prepares the harness for MODE, so that a fresh prefix is not charged to one test's time.
wine_up() {
    [[ -n $DEFAULT_MODE ]] || { fail_step "wine up" "cannot tell how this machine runs i386 code"; return; }
    step "wine up ($1)" env DESKFLIP_I386="$1" "$HARNESS" up || return
    note_path "$1"
}

run_preset() {
    local preset=$1
    if [[ $preset == win* ]]; then
        wine_up "$DEFAULT_MODE" || return
    fi
    if [[ $preset == win32 ]]; then
        step "i386 faults ($DEFAULT_MODE)" tests/i386/fault_frames_test.sh "$DEFAULT_MODE" || return
    fi
    step "$preset configure" cmake --preset "$preset" &&
        step "$preset build" cmake --build --preset "$preset" -j2 &&
        step "$preset test" env DESKFLIP_I386="$DEFAULT_MODE" \
            ctest --preset "$preset"
}

# run_e2e MODE BUILD... : the end-to-end scripts against each build, with i386 code run as MODE (under the
# command prefix in the array EMULATE, when set).
EMULATE=()
run_e2e() {
    local mode=$1 script build
    shift
    shopt -s nullglob
    for script in tests/e2e/*.sh; do
        for build in "$@"; do
            [[ -f build/$build/deskflip.exe ]] ||
                { fail_step "e2e $(basename "$script" .sh) $build" "build/$build is not built (stage $build)"; continue; }
            step "e2e $(basename "$script" .sh) $build ($mode)" "${EMULATE[@]}" \
                env DESKFLIP_I386="$mode" timeout "$E2E_TIMEOUT" bash "$script" "build/$build"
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
    step "i386 faults (emulated)" "${EMULATE[@]}" tests/i386/fault_frames_test.sh emulated &&
        step "wine up (emulated)" "${EMULATE[@]}" env DESKFLIP_I386=emulated "$HARNESS" up && note_path emulated &&
        step "win32 test (emulated)" "${EMULATE[@]}" env DESKFLIP_I386=emulated \
            ctest --preset win32 &&
        run_e2e emulated win32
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
    [[ " ${stages[*]} " == *" win64 "* ]] && builds+=(win64)
    [[ -n $DEFAULT_MODE ]] && note_path "$DEFAULT_MODE"   # the package test runs the unpacked exe under Wine
    for preset in "${builds[@]}"; do
        step "package test $preset" env DESKFLIP_I386="$DEFAULT_MODE" timeout "$PACKAGE_TIMEOUT" bash tests/package/package_test.sh "$preset"
    done
    step "package reproducible win32" env DESKFLIP_I386="$DEFAULT_MODE" timeout "$PACKAGE_TIMEOUT" bash tests/package/reproducible_test.sh win32
}

for stage in "${stages[@]}"; do
    case $stage in
        linux | win32 | win64) run_preset "$stage" ;;
        e2e)
            # The product (build/win32), and the 64-bit build as well when this run builds it.
            builds=(win32)
            [[ " ${stages[*]} " == *" win64 "* ]] && builds+=(win64)
            run_e2e "$DEFAULT_MODE" "${builds[@]}"
            ;;
        emulated) run_emulated ;;
        package) run_package ;;
    esac
done

[[ ${#failed[@]} -eq 0 ]]
