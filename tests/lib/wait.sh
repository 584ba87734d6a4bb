# shellcheck shell=bash
# Waiting on conditions, and the Windows processes that a script starts.
#
# Every wait polls a condition until a deadline. A deadline is never the expected duration: it only bounds how long
# a broken program can hold the run up, so deadlines are generous (i386 code may run under an emulator, on a
# machine shared with builds). Fixed durations belong only to checks that something does NOT happen (holds_for,
# steady_output) and to a press held for a given time.
#
# Uses ARTIFACTS (the directory for the processes' output). The script holds its run lock on descriptor 8, which the
# Windows processes must not inherit: Wine's background processes would keep it after the script ended.

readonly POLL_SECONDS=0.05
# The deadlines of the scripts (a passing run never waits them out): a Windows program starts and shows its window,
# the program carries out a click or a key, the program ends after being told to.
# shellcheck disable=SC2034 # for the scripts
readonly START_SECONDS=60 \
    STATE_SECONDS=15 \
    EXIT_SECONDS=30

# deadline_after SECONDS : the deadline, in microseconds of EPOCHREALTIME, that `past` compares with.
deadline_after() {
    local whole=${1%.*} fraction=0
    [[ $1 == *.* ]] && fraction=${1#*.}000000
    echo $((${EPOCHREALTIME//[!0-9]/} + whole * 1000000 + 10#${fraction:0:6}))
}
past() { ((${EPOCHREALTIME//[!0-9]/} > $1)); }

# wait_for SECONDS COMMAND... : polls COMMAND until it succeeds; fails when SECONDS pass first.
wait_for() {
    local deadline
    deadline=$(deadline_after "$1")
    shift
    until "$@"; do
        past "$deadline" && return 1
        sleep "$POLL_SECONDS"
    done
}

# holds_for SECONDS COMMAND... : that COMMAND keeps succeeding for SECONDS; fails as soon as it does not. This is
# the bounded wait of a check that something does not happen: it cannot wait for a condition.
holds_for() {
    local deadline
    deadline=$(deadline_after "$1")
    shift
    while "$@"; do
        past "$deadline" && return 0
        sleep "$POLL_SECONDS"
    done
    return 1
}

# await_output SECONDS EXPECTED COMMAND... : polls COMMAND until it prints EXPECTED or SECONDS pass; prints what it
# printed last.
await_output() {
    local deadline expected=$2 output
    deadline=$(deadline_after "$1")
    shift 2
    until output=$("$@"); [[ $output == "$expected" ]] || past "$deadline"; do
        sleep "$POLL_SECONDS"
    done
    echo "$output"
}

# steady_output SECONDS EXPECTED COMMAND... : polls COMMAND for SECONDS while it prints EXPECTED; prints what it
# printed last (EXPECTED, or the first other output).
steady_output() {
    local deadline expected=$2 output
    deadline=$(deadline_after "$1")
    shift 2
    while output=$("$@"); [[ $output == "$expected" ]] && ! past "$deadline"; do
        sleep "$POLL_SECONDS"
    done
    echo "$output"
}

# ----------------------------------------------------------------------------------------------------------------
# Processes

# A Windows path for a path of this machine (Wine maps / to drive Z:).
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# Every Wine process this script starts, so that none outlives it (stop_started).
started=()

# loader_for EXE : the Wine loader for EXE, as the harness picks it: a 64-bit program goes straight to the 64-bit
# loader rather than through the 32-bit one, which is the slow path where i386 code is emulated. Remembered per file.
declare -A loaders=()
loader_for() {
    [[ -n ${loaders[$1]:-} ]] || loaders[$1]=$("$HARNESS" loader "$1")
    echo "${loaders[$1]}"
}

# launch VAR [NAME=VALUE...] EXE [ARGS...] : starts a Windows program in the background with the given environment;
# its pid goes into VAR, its output into a log of the artefacts.
launch() {
    local -n pid_var=$1
    shift
    local -a environment=()
    while [[ $1 == *=* ]]; do environment+=("$1"); shift; done
    local log
    log=$ARTIFACTS/$(basename "$1" .exe).${#started[@]}.log
    env "${environment[@]}" "$(loader_for "$1")" "$@" </dev/null >"$log" 2>&1 8>&- &
    pid_var=$!
    started+=("$pid_var")
}

running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }

# stop PID : ends a process we started, if it still runs, and collects it.
stop() {
    kill "$1" 2>/dev/null || return 0   # it had ended already
    wait "$1" 2>/dev/null || return 0   # its exit status is that of the kill
}

stop_started() {
    local pid
    for pid in "${started[@]}"; do stop "$pid"; done
}

# await_exit PID SECONDS : waits for the process to end and sets EXIT_CODE to its exit code. After SECONDS it ends
# the process itself, so that it cannot disturb the checks that follow, and sets EXIT_CODE to "still running".
# (Not for a command substitution: only this shell can collect its children's exit codes.)
# shellcheck disable=SC2034 # EXIT_CODE is for the caller
await_exit() {
    EXIT_CODE=0
    if ! wait_for "$2" ended "$1"; then
        stop "$1"
        EXIT_CODE="still running"
        return
    fi
    wait "$1" || EXIT_CODE=$?
}
