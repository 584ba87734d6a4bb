# shellcheck shell=bash
# Reporting: one PASS/FAIL line per check, scenarios that declare how many checks they make, preconditions that
# skip only the checks depending on them, and the closing summary.
#
# A scenario is a function that `scenario` runs. When something it needs is missing, the rest of its checks are
# skipped and counted as failed, so the run still fails, but as one failed precondition instead of a cascade of
# failures that only repeat it:
#
#   require NEED [COMMAND...] || return 0        something the rest needs, and how it would be missing
#   check ... ; needed_by_rest || return 0       a check that the rest depends on
#
# A need that failed stays failed for the run: a later scenario that requires it is skipped without trying again.
# The reason is told once, in a SKIP line where it failed; the scenarios skipped after it for the same reason are
# folded into one line.
#
# check and its kin return 0 whatever they find (the scripts run under set -e); the functions that a scenario stops
# on return how it went. A script without scenarios (the package tests) uses only the checks and the summary.
#
# Uses REPORT_NAME, set before sourcing: the word that starts the summary lines ("e2e: 56 passed, 0 failed").

: "${REPORT_NAME:?set REPORT_NAME before sourcing report.sh}"
SCRIPT_NAME=$(basename "$0" .sh)
readonly SCRIPT_NAME
passed=0 failed=0 skipped=0 failed_preconditions=0
summarised=0
RUN_START_US=${EPOCHREALTIME//[!0-9]/}
readonly RUN_START_US

elapsed() {
    local us=$((${EPOCHREALTIME//[!0-9]/} - RUN_START_US))
    printf '%d.%d' $((us / 1000000)) $((us % 1000000 / 100000))
}
plural() { if (($1 == 1)); then echo "1 $2"; else echo "$1 $2s"; fi; }   # plural COUNT NOUN
checks() { plural "$1" check; }

# ----------------------------------------------------------------------------------------------------------------
# Output. A scenario's heading is printed with its first line, so that scenarios skipped for a reason told before
# can fold into one line.

pending_heading=''
folded_need='' folded_checks=0 folded_names=()

flush_heading() {
    flush_folded
    [[ -z $pending_heading ]] || echo "$pending_heading"
    pending_heading=''
}
say() { flush_heading; echo "$@"; }
# note MESSAGE : a message of the script's own, on stderr, after the heading of the scenario it belongs to (unless
# it comes from a command substitution, whose output the heading must not join).
note() {
    ((BASH_SUBSHELL)) || flush_heading
    echo "$SCRIPT_NAME: $*" >&2
}

flush_folded() {
    ((${#folded_names[@]} > 0)) || return 0
    local count=${#folded_names[@]} scenarios="\"${folded_names[0]}\""
    ((count == 1)) || scenarios="the $count scenarios from \"${folded_names[0]}\" to \"${folded_names[count - 1]}\""
    echo "-- $(checks "$folded_checks") of $scenarios skipped: they too need $folded_need"
    folded_names=() folded_checks=0 folded_need=''
}

# ----------------------------------------------------------------------------------------------------------------
# Checks

last_check='' last_check_passed=1
pass() { passed=$((passed + 1)) last_check=$1 last_check_passed=1; say "PASS: $1"; }
fail() { failed=$((failed + 1)) last_check=$1 last_check_passed=0; say "FAIL: $1"; }

# check DESCRIPTION COMMAND... : one check, passing when COMMAND succeeds.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# check_eq DESCRIPTION EXPECTED ACTUAL
check_eq() {
    if [[ $2 == "$3" ]]; then pass "$1"; else fail "$1 (expected '$2', got '$3')"; fi
}

# check_eq_within SECONDS DESCRIPTION EXPECTED COMMAND... : that COMMAND's output becomes EXPECTED within SECONDS,
# for a state that the program reaches a while after an action.
check_eq_within() { check_eq "$2" "$3" "$(await_output "$1" "$3" "${@:4}")"; }

# check_eq_throughout SECONDS DESCRIPTION EXPECTED COMMAND... : that COMMAND's output stays EXPECTED for SECONDS,
# for something that must not happen after an action.
check_eq_throughout() { check_eq "$2" "$3" "$(steady_output "$1" "$3" "${@:4}")"; }

# ----------------------------------------------------------------------------------------------------------------
# Preconditions

declare -A unmet_needs=()
skip_reason='' skip_told_before=0

# require NEED [COMMAND...] : whether the rest of the current scenario can run. NEED says what is needed and how it
# would be missing ("the main window, which did not appear"). It is met when COMMAND succeeds, or without COMMAND
# when it has not failed before. When it is not met, the scenario's remaining checks are skipped.
require() {
    local need=$1
    shift
    if [[ -n ${unmet_needs[$need]:-} ]]; then
        skip_reason=$need skip_told_before=1
        return 1
    fi
    (($# == 0)) || "$@" || {
        unmet_needs[$need]=1
        skip_reason=$need skip_told_before=0
        return 1
    }
}

# needed_by_rest : the check just made is one that the rest of the current scenario depends on. When it failed,
# the remaining checks are skipped:  check ... ; needed_by_rest || return 0
needed_by_rest() {
    ((last_check_passed)) && return 0
    skip_reason="\"$last_check\", which failed" skip_told_before=0
    return 1
}

# ----------------------------------------------------------------------------------------------------------------
# Scenarios and the summary

# scenario NAME CHECKS FUNCTION : runs FUNCTION, which makes CHECKS checks unless one of its needs is not met. The
# checks it skips count as failed. One that runs through with another number of checks fails as well, so that the
# figures of a broken run add up to those of a passing one.
scenario() {
    local name=$1 declared=$2 function=$3 before=$((passed + failed)) made left
    skip_reason=''
    pending_heading="-- $name (at $(elapsed) s)"
    "$function"
    made=$((passed + failed - before))
    if [[ -n $skip_reason ]]; then
        left=$((declared - made))
        skipped=$((skipped + left)) failed=$((failed + left))
        if ((!skip_told_before)); then
            failed_preconditions=$((failed_preconditions + 1))
            say "SKIP: $(checks "$left") of \"$name\" need $skip_reason"
        elif ((made == 0)); then
            pending_heading=''
            [[ $folded_need == "$skip_reason" ]] || flush_folded
            folded_need=$skip_reason folded_checks=$((folded_checks + left)) folded_names+=("$name")
        else
            say "   ($(checks "$left") skipped: they too need $skip_reason)"
        fi
    elif ((made != declared)); then
        fail "\"$name\" made $(checks "$made"), not the $declared it declares"
    fi
}

summary() {
    summarised=1
    flush_folded
    echo "$REPORT_NAME: wall time $(elapsed) s"
    if ((skipped > 0)); then
        echo "$REPORT_NAME: $(checks "$skipped") skipped behind" \
            "$(plural "$failed_preconditions" "failed precondition"), counted as failed"
    fi
    echo "$REPORT_NAME: $passed passed, $failed failed"
}

# summarise_if_cut_short STATUS : for the exit trap. A run that ends before its summary (a command that failed
# unexpectedly, an interruption) fails, and still gets its summary.
summarise_if_cut_short() {
    ((summarised)) && return
    fail "the run ended early (exit status $1; see the messages above)"
    summary
}
