#!/usr/bin/env bash
# End-to-end test of the real deskflip.exe under Wine, driven the way a user drives it: real X input through
# xdotool (clicks, keys, the middle button) into the Wine virtual desktop of tools/wine-harness.sh, with a keyboard
# observer watching the synthesised chords and a probe reading what the desktop shows.
#
#   tests/e2e/window_e2e.sh [BUILD_DIR]        default: build/win32
#
# Needs deskflip.exe, deskflip_fault.exe and the helpers of tools/e2e (keyboard_observer.exe, window_probe.exe)
# built in BUILD_DIR. Screenshots and logs go to build/e2e-artifacts/<name of BUILD_DIR>[-<DESKFLIP_I386>]/, or
# build/e2e-artifacts/<name of BUILD_DIR>-<name of the prefix>/ when DESKFLIP_WINEPREFIX is set.
# Prints one PASS/FAIL line per check, one SKIP line per failed precondition, its wall time, and last
# "e2e: N passed, M failed"; exits non-zero on any failure. docs/e2e.md tells what each scenario checks.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly REPO
readonly HARNESS=$REPO/tools/wine-harness.sh
BUILD=$(cd "${1:-$REPO/build/win32}" && pwd)
readonly BUILD
# Named by the build and by the prefix or, without one, by how i386 code runs (DESKFLIP_I386), so a run of the other
# mode or under the other Wine keeps them.
ARTIFACTS=$REPO/build/e2e-artifacts/$(basename "$BUILD")
if [[ -n ${DESKFLIP_WINEPREFIX:-} ]]; then ARTIFACTS+=-$(basename "$DESKFLIP_WINEPREFIX")
else ARTIFACTS+=${DESKFLIP_I386:+-$DESKFLIP_I386}; fi
readonly ARTIFACTS
readonly KEYLOG=$ARTIFACTS/keys.log

readonly REPORT_NAME=e2e
readonly LIB=$REPO/tests/lib
# shellcheck source=../lib/report.sh
source "$LIB/report.sh"   # PASS/FAIL lines, scenarios, preconditions, the summary
# shellcheck source=../lib/wait.sh
source "$LIB/wait.sh"     # waiting on conditions and its deadlines; the Windows processes started
# shellcheck source=../lib/harness.sh
source "$LIB/harness.sh"  # the Wine harness's environment, the desktop's run lock
# shellcheck source=../lib/probe.sh
source "$LIB/probe.sh"    # what the desktop shows (window_probe.exe), the tray icon's pixels
# shellcheck source=../lib/keys.sh
source "$LIB/keys.sh"     # the keyboard observer's log and the chords in it
# shellcheck source=../lib/clicks.sh
source "$LIB/clicks.sh"   # single clicks kept apart from double-clicks
# shellcheck source=../lib/input.sh
source "$LIB/input.sh"    # X input: pointer, clicks, the middle button

readonly WINDOW_WIDTH=365 WINDOW_HEIGHT=233

# The fixed durations of checks that something does not happen (the deadlines are in lib/wait.sh).
readonly NOTHING_SECONDS=1     # how long "nothing happens" is watched for
readonly EIGHT_TIMER_PERIODS=0.4

find_exe() {
    local name=$1 dir
    for dir in "$BUILD" "$BUILD/app" "$BUILD/tools/e2e"; do
        [[ -f $dir/$name ]] && { echo "$dir/$name"; return; }
    done
    echo "window_e2e: $name is not built in $BUILD" >&2
    return 1
}
DESKFLIP=$(find_exe deskflip.exe) || exit 2
FAULT_BUILD=$(find_exe deskflip_fault.exe) || FAULT_BUILD=''   # its absence fails the scenarios that need it
OBSERVER=$(find_exe keyboard_observer.exe) || exit 2
PROBE=$(find_exe window_probe.exe) || exit 2
readonly DESKFLIP FAULT_BUILD OBSERVER PROBE

# ----------------------------------------------------------------------------------------------------------------
# The program under test: launched in "first run", "second launch" and "close button"; the scenarios after a launch
# share its process.

app_pid='' app_launched_in=''
readonly MAIN_WINDOW="the main window, which did not appear"

# launch_program SCENARIO : starts deskflip.exe (ending the one of an earlier scenario if it still runs). The rest of
# the scenario needs its window.
launch_program() {
    [[ -z $app_pid ]] || stop "$app_pid"
    require "$MAIN_WINDOW" || return   # it did not appear before: no use launching again
    launch app_pid "$DESKFLIP"
    app_launched_in=$1
    require "$MAIN_WINDOW" window_appears "$app_pid"
}

# require_program : the program of the last launch, still running.
require_program() {
    require "$MAIN_WINDOW" &&
        require "deskflip.exe of \"$app_launched_in\" running, which ended early" running "$app_pid"
}
require_tray_icon() { require "the program's tray icon, which is not shown" tray_icon_shown; }

# bring_to_front : puts the main window back on screen with a tray click, unless it is in front already. (A press
# or click on notepad activates it, and Wine's virtual desktop then draws notepad over the window: docs/e2e.md.)
bring_to_front() {
    main_in_front deskflip.exe && return
    click_tray
    wait_for "$STATE_SECONDS" main_in_front
}
readonly BACK_IN_FRONT="a tray click to bring the window back in front, which it did not"

focus_state() { local state; state=$(main_state foreground focus_class) && echo "${state,,}"; }
is_number() { [[ $1 =~ ^[0-9]+$ ]]; }

# spin_step up|down : clicks the upper or lower half of the spin control.
spin_step() {
    local fraction=0.25
    [[ $1 == down ]] && fraction=0.75
    click_control spin "$fraction"
}
# spin_step_gives up|down EXPECTED : a step, and the box shows EXPECTED afterwards.
spin_step_gives() { spin_step "$1" && wait_for "$STATE_SECONDS" box_text_is "$2"; }
box_text_is() { [[ $(box_text) == "$1" ]]; }

# trace_text FILE : a trace that a Windows program wrote, without its carriage returns; nothing when it is missing.
trace_text() { [[ ! -f $1 ]] || tr -d '\r' <"$1"; }

# ----------------------------------------------------------------------------------------------------------------
# Scenarios, in the order they run. Those from "spin control" to "end by double-click" use the program of "first
# run"; "toggle while shown" and "Esc" that of "second launch".

first_run() {
    launch_program "first run" || { shot no-window; return 0; }
    check "the tray icon is shown by the time the window is" tray_icon_shown
    local facts=$MAIN_FACTS
    echo "$facts" >"$ARTIFACTS/main-window.facts"
    shot started
    check_eq "the window stands centred on the screen, 365 x 233" "$CENTRED" "$(fact rect "$facts")"
    check_eq "the title is empty" 0 "$(fact title_length "$facts")"
    check_eq "frame: caption, system menu, minimise box; no maximise box, not resizable" "1 1 1 0 0" \
        "$(facts_line "$facts" caption sysmenu minimizebox maximizebox thickframe)"
    check_eq "always on top" 1 "$(fact topmost "$facts")"
    check_eq "owned by a hidden window, no app-window style" "1 0 0" \
        "$(facts_line "$facts" owned owner_visible appwindow)"
    check_eq "no taskbar button" "$TASK_BUTTONS_BEFORE" "$(fact buttons "$(probe taskbar)")"
    check_eq "start button: text and place" "32 120 120 40" "$(control_fact "$facts" start client_rect)"
    check_eq "stop button: text and place" "208 120 120 40" "$(control_fact "$facts" stop client_rect)"
    check_eq "label: text and place" "40 40 120 32" "$(control_fact "$facts" label client_rect)"
    check_eq "number box shows 2" 2 "$(control_fact "$facts" edit text)"
    check_eq "number box place" "160 40 32 32" "$(control_fact "$facts" edit client_rect)"
    local edit_style
    edit_style=$(control_fact "$facts" edit style)
    check "number box is read-only" test $((0x${edit_style:-0} & 0x800)) -ne 0
    check_eq "spin control against the box's right edge, 18 wide" "192 40 18 32" \
        "$(control_fact "$facts" spin client_rect)"
}

# The spin control wraps at both ends; the box follows each click.
spin_control() {
    require_program || return 0
    check "spin: 2, up gives 3" spin_step_gives up 3
    require "the spin control to step down to 1, which it did not" spin_down_to_1 || return 0
    check "spin: 1, down gives 100" spin_step_gives down 100
    needed_by_rest || return 0
    check "spin: 100, up gives 1" spin_step_gives up 1
    shot spin
}
spin_down_to_1() {
    local value
    value=$(box_text)
    is_number "$value" || return 1
    while ((value > 1)); do
        value=$((value - 1))
        spin_step_gives down "$value" || return 1
    done
}

# The box is read-only: typing into it changes nothing.
typing_ignored() {
    require_program || return 0
    click_control edit
    check_eq_within "$STATE_SECONDS" "a click on the number box gives it the keyboard focus" "1 edit" focus_state
    needed_by_rest || return 0
    local before mark
    before=$(box_text)
    require "a number in the box, which it does not show" is_number "$before" || return 0
    mark=$(keylog_lines)
    xdotool type --delay 30 "57"
    xdotool key BackSpace Delete
    require "the typed keys to reach the desktop, which they did not" \
        wait_for "$STATE_SECONDS" key_seen_since "$mark" 2e up || return 0
    check_eq_throughout "$NOTHING_SECONDS" "typing into the number box changes nothing" "$before" box_text
}

# Hovering over the tray icon shows the whole tip.
tray_tip() {
    require_program || return 0
    require_tray_icon || return 0
    move_to "$TRAY_ICON"
    if wait_for "$STATE_SECONDS" tip_shown; then
        check_eq "the tray tip is shown whole" "$TIP_TEXT" "$(fact tip "$(tray_facts)")"
        shot tray-tip
    else
        fail "the tray tip appears when hovering over the icon"
    fi
}

# Start hides the window; the middle button then flips: Left first, then Right.
start_and_middle_button() {
    require_program || return 0
    click_control start
    check "start hides the window" wait_for "$STATE_SECONDS" main_hidden
    needed_by_rest || return 0
    shot started-hidden
    press_middle
    check_chords "middle press over another window sends Ctrl+Win+Left as six injected events" "$PRESS_MARK" 25
    needed_by_rest || return 0
    local next_arrow=25
    if (($(wc -w <<<"$CHORDS_SEEN") % 2 == 1)); then next_arrow=27; fi
    press_middle
    check_chords "the next middle press continues the alternation" "$PRESS_MARK" "$next_arrow"
}

# Right click on the tray icon does nothing; left click shows the window centred; stop, and the middle button
# sends nothing.
tray_clicks() {
    require_program || return 0
    require_tray_icon || return 0
    require "the window hidden by start, which it is not" main_hidden || return 0
    click_tray 3
    check "right click on the tray icon does nothing" holds_for "$NOTHING_SECONDS" main_hidden
    click_tray
    check "left click on the tray icon shows the window" wait_for "$STATE_SECONDS" main_visible
    needed_by_rest || return 0
    check_eq_within "$STATE_SECONDS" "... centred and active" "$CENTRED 1" main_state rect foreground
    click_control stop
    check "the window stays visible after stop" holds_for "$NOTHING_SECONDS" main_visible
    local mark
    mark=$(keylog_lines)
    hold_middle "$EIGHT_TIMER_PERIODS"
    check_eq_throughout "$QUIET_SECONDS" "after stop, a middle press of 8 timer periods sends nothing" 0 \
        injected_count_since "$mark"
}

# From minimised, a left click on the tray icon restores and centres the window.
minimise_and_restore() {
    require_program || return 0
    require_tray_icon || return 0
    require "$BACK_IN_FRONT" bring_to_front || return 0
    local minimize
    minimize=$(main_fact minimize_button)
    require "a minimise button, which the window does not show" test -n "$minimize" || return 0
    click_at "$minimize"
    require "the minimise button to minimise the window, which it did not" \
        wait_for "$STATE_SECONDS" main_iconic || return 0
    shot minimised
    click_tray
    check_eq_within "$STATE_SECONDS" "left click on the tray icon restores a minimised window, centred" \
        "1 0 $CENTRED" main_state visible iconic rect
}

# Above an ordinary window: activate notepad by clicking it; the main window stays above it in the system's
# z-order. (Wine's virtual desktop then draws notepad over it all the same, and sends X input at that place to
# notepad: see docs/e2e.md.) A left click on the tray icon then puts it back, and moves nothing.
above_ordinary_window() {
    require_program || return 0
    require_tray_icon || return 0
    click_at "$PRESS_POINT"
    require "a click on notepad to activate it, which it did not" \
        wait_for "$STATE_SECONDS" main_in_front notepad.exe || return 0
    check "stays above an ordinary window that is activated" test "$(main_fact shown_at_centre)" = 1
    shot above-notepad
    click_tray
    require "$BACK_IN_FRONT" wait_for "$STATE_SECONDS" main_in_front || return 0
    check_eq "left click on the tray icon while shown and centred moves nothing" "$CENTRED" "$(main_fact rect)"
}

# A double-click on the tray icon ends the program with code 0 and takes the icon away.
end_by_double_click() {
    require_program || return 0
    require_tray_icon || return 0
    click_tray 1 2
    await_exit "$app_pid" "$EXIT_SECONDS"
    check_eq "double-click on the tray icon ends the program with exit code 0" 0 "$EXIT_CODE"
    check "the tray icon is gone" wait_for "$STATE_SECONDS" tray_icon_gone
    shot ended-by-tray
}

# A second launch brings the running program's window back, centred, and ends at once.
second_launch() {
    launch_program "second launch" || return 0
    click_control start
    require "start to hide the window, which it did not" wait_for "$STATE_SECONDS" main_hidden || return 0
    local second_pid
    launch second_pid "$DESKFLIP"
    await_exit "$second_pid" "$EXIT_SECONDS"
    check_eq "a second launch ends with exit code 0" 0 "$EXIT_CODE"
    check "a second launch shows the running program's window" wait_for "$STATE_SECONDS" main_visible
    check_eq_within "$STATE_SECONDS" "... centred" "$CENTRED" main_state rect
}

# Showing the window does not stop the toggle. Leave it after an odd number of chords (phase after a Left), then
# click start again: the next chord goes Left again.
toggle_while_shown() {
    require_program || return 0
    local mark
    mark=$(keylog_lines)
    for _ in 1 2 3; do
        press_middle
        if (($(injected_count_since "$mark") / 6 % 2 == 1)); then break; fi
    done
    check_chords "the toggle goes on while the window is shown again" "$mark" 25
    require_tray_icon || return 0
    require "$BACK_IN_FRONT" bring_to_front || return 0
    click_control start
    check "a second click on start hides the window again" wait_for "$STATE_SECONDS" main_hidden
    needed_by_rest || return 0
    press_middle
    check_chords "after the second start the next chord goes Left again" "$PRESS_MARK" 25
}

# Esc in the window ends the program with code 0.
esc_ends() {
    require_program || return 0
    require_tray_icon || return 0
    click_tray
    require "a tray click to show the window, which it did not" wait_for "$STATE_SECONDS" main_in_front || return 0
    click_control label
    xdotool key Escape
    await_exit "$app_pid" "$EXIT_SECONDS"
    check_eq "Esc in the window ends the program with exit code 0" 0 "$EXIT_CODE"
    check "the tray icon is gone after Esc" wait_for "$STATE_SECONDS" tray_icon_gone
}

# The close button does the same.
close_button_ends() {
    launch_program "close button" || return 0
    local close
    close=$(main_fact close_button)
    require "a close button, which the window does not show" test -n "$close" || return 0
    click_at "$close"
    await_exit "$app_pid" "$EXIT_SECONDS"
    check_eq "the close button ends the program with exit code 0" 0 "$EXIT_CODE"
    check "the tray icon is gone after closing" wait_for "$STATE_SECONDS" tray_icon_gone
}

# The fault build writes a trace when its exit hook runs; a normal end of the same build must write it, or its
# absence after a fatal error would prove nothing. Its start-up trace tells what the support module had set up by
# the time the window was created.
readonly FAULT_BUILT="deskflip_fault.exe, which is not built"
fault_build_ended_normally() {
    require "$FAULT_BUILT" test -n "$FAULT_BUILD" || return 0
    local trace=$ARTIFACTS/hook-normal.trace startup=$ARTIFACTS/startup.trace fault_pid close
    launch fault_pid DESKFLIP_HOOK_TRACE="$(winpath "$trace")" DESKFLIP_STARTUP_TRACE="$(winpath "$startup")" \
        "$FAULT_BUILD"
    require "the fault build's main window, which did not appear" \
        window_appears "$fault_pid" deskflip_fault.exe || return 0
    check_eq "start-up: the environment marker is set before the window exists" "marker=Quorvel编程模块" \
        "$(trace_text "$startup" | grep '^marker=')"
    check_eq "start-up: the pool holds one 20 MiB region with one free entry" \
        "initialized=1 regionSize=20971520 regions=1 freeCount=1" \
        "$(trace_text "$startup" | grep -v '^marker=' | paste -sd' ')"
    close=$(fact close_button "$MAIN_FACTS")
    require "a close button on the fault build's window, which it does not show" test -n "$close" || return 0
    click_at "$close"
    await_exit "$fault_pid" "$EXIT_SECONDS"
    check_eq "fault build without a fault: ends with 0" 0 "$EXIT_CODE"
    check_eq "fault build without a fault: the exit hook ran once" "exit hook" "$(trace_text "$trace")"
}

# A fatal run-time error: the error report, exit code 255 (-1 as Wine passes it to the shell), and no exit hook.
fatal_errors() {
    require "$FAULT_BUILT" || return 0
    local fault trace fault_pid facts
    for fault in binding alloc stack; do
        trace=$ARTIFACTS/hook-$fault.trace
        launch fault_pid DESKFLIP_FAULT=$fault DESKFLIP_HOOK_TRACE="$(winpath "$trace")" "$FAULT_BUILD"
        if wait_for "$START_SECONDS" dialog_shown deskflip_fault.exe && facts=$(probe dialog deskflip_fault.exe); then
            echo "$facts" >"$ARTIFACTS/error-$fault.facts"
            pass "fatal error ($fault): the error report is shown"
            shot "error-$fault"
            [[ $(fact foreground "$facts") == 1 ]] || click_at "$(centre_of "$(fact rect "$facts")")"
            xdotool key Return
        else
            fail "fatal error ($fault): the error report is shown"
            shot "error-$fault"
        fi
        await_exit "$fault_pid" "$EXIT_SECONDS"
        check_eq "fatal error ($fault): exit code 255" 255 "$EXIT_CODE"
        check "fatal error ($fault): the exit hook did not run" test ! -e "$trace"
    done
}

# ----------------------------------------------------------------------------------------------------------------
# The desktop: Wine's virtual desktop of the harness, with the keyboard observer and a notepad on it.

on_exit() {
    summarise_if_cut_short $?
    xdotool mouseup 2 2>/dev/null || true   # nothing to release without a display
    stop_started
}

set_up_desktop() {
    adopt_env "$HARNESS" env || { echo "window_e2e: the Wine harness did not come up" >&2; exit 2; }
    local exe   # the loaders, looked up once here rather than in every command substitution
    for exe in "$DESKFLIP" "$OBSERVER" "$PROBE" ${FAULT_BUILD:+"$FAULT_BUILD"}; do loader_for "$exe" >/dev/null; done
    lock_desktop || exit 2

    local pid   # both run until the end (stop_started)
    launch pid "$OBSERVER" "$(winpath "$KEYLOG")" "$(winpath "$ARTIFACTS/observer.stop")"
    wait_for "$START_SECONDS" observer_ready || { echo "window_e2e: the keyboard observer did not start" >&2; exit 2; }

    # A notepad: the ordinary window that the middle button is pressed over and that the main window stays above.
    launch pid notepad.exe
    readonly PRESS_POINT="100 200"   # inside notepad's client area, away from where the main window stands
    wait_for "$START_SECONDS" main_visible notepad.exe || { echo "window_e2e: notepad did not show" >&2; exit 2; }

    locate_desktop || exit 2
    learn_double_click || exit 2
    # A running deskflip would take the launches as second launches.
    if main_facts >/dev/null; then
        echo "window_e2e: a deskflip window is already open on this desktop; end that program first" >&2
        exit 2
    fi

    local tray screen
    tray=$(tray_facts) || { echo "window_e2e: the desktop has no taskbar" >&2; exit 2; }
    TRAY_ICON=$(fact slot0_centre "$tray")
    TRAY_SLOT=$(fact slot0 "$tray" | awk '{ printf "%dx%d+%d+%d", $3, $4, $1, $2 }')
    readonly TRAY_ICON TRAY_SLOT
    tray_slot_pixels tray-slot-empty.png
    TASK_BUTTONS_BEFORE=$(fact buttons "$(probe taskbar)")
    screen=$(main_fact screen notepad.exe)
    local width=${screen% *} height=${screen#* }
    CENTRED="$(((width - WINDOW_WIDTH) / 2)) $(((height - WINDOW_HEIGHT) / 2)) $WINDOW_WIDTH $WINDOW_HEIGHT"
    readonly TASK_BUTTONS_BEFORE CENTRED
}

# ----------------------------------------------------------------------------------------------------------------

rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
trap on_exit EXIT
trap 'exit 130' INT TERM
set_up_desktop
echo "window_e2e: build $BUILD, artefacts $ARTIFACTS, display $DISPLAY"

scenario "first run: window and controls" 14 first_run
scenario "spin control" 3 spin_control
scenario "typing ignored" 2 typing_ignored
scenario "tray tip" 1 tray_tip
scenario "start and the middle button" 3 start_and_middle_button
scenario "tray clicks" 5 tray_clicks
scenario "minimise and restore" 1 minimise_and_restore
scenario "above an ordinary window" 2 above_ordinary_window
scenario "end by double-click" 2 end_by_double_click
scenario "second launch" 3 second_launch
scenario "toggle while shown" 3 toggle_while_shown
scenario "Esc" 2 esc_ends
scenario "close button" 2 close_button_ends
scenario "fault build ended normally" 4 fault_build_ended_normally
scenario "fatal run-time errors" 9 fatal_errors

summary
((failed == 0))
