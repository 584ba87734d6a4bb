# shellcheck shell=bash
# Real X input into Wine's virtual desktop, sent with xdotool: the pointer, clicks, keys and the middle button.
#
# The Windows screen is the X window of Wine's virtual desktop (the whole Xvfb screen, or a window somewhere on a
# real display): every point the probe reports is relative to it. locate_desktop finds it (DESKTOP_WINDOW,
# DESKTOP_X, DESKTOP_Y); clicks need it, and learn_double_click of clicks.sh.
# Uses TRAY_ICON (the centre of the first tray slot, "X Y"), PRESS_POINT (where the middle button is pressed), and
# the waits of wait.sh and keys.sh, and clicks.sh, which keeps single clicks from making double-clicks.

# How long the middle button is held at most while waiting for the first chord.
readonly CHORD_WAIT_SECONDS=15

# window_geometry WINDOW : "X Y WIDTH HEIGHT" of an X window, read from xdotool's KEY=VALUE lines (not evaluated).
window_geometry() {
    local key value x='' y='' width='' height=''
    while IFS='=' read -r key value; do
        [[ $value =~ ^-?[0-9]+$ ]] || continue
        case $key in
            X) x=$value ;;
            Y) y=$value ;;
            WIDTH) width=$value ;;
            HEIGHT) height=$value ;;
        esac
    done < <(xdotool getwindowgeometry --shell "$1")
    [[ -n $x && -n $y && -n $width && -n $height ]] || return 1
    echo "$x $y $width $height"
}

# desktop_window : the X window of Wine's virtual desktop. Explorer has a few small windows of its own at that
# level; the desktop is its largest.
desktop_window() {
    local window best='' best_area=0 x y width height
    for window in $(xdotool search --maxdepth 1 --classname '^explorer\.exe$'); do
        read -r x y width height < <(window_geometry "$window") || continue
        if ((width * height > best_area)); then best=$window best_area=$((width * height)); fi
    done
    [[ -n $best ]] && echo "$best"
}

# locate_desktop : sets DESKTOP_WINDOW to the X window of Wine's virtual desktop, DESKTOP_X and DESKTOP_Y to where
# it stands.
locate_desktop() {
    DESKTOP_WINDOW=$(desktop_window) || { note "no Wine virtual desktop on $DISPLAY"; return 1; }
    read -r DESKTOP_X DESKTOP_Y _ < <(window_geometry "$DESKTOP_WINDOW") ||
        { note "cannot tell where the virtual desktop stands"; return 1; }
    readonly DESKTOP_WINDOW DESKTOP_X DESKTOP_Y
}

# centre_of "LEFT TOP WIDTH HEIGHT" [FRACTION_Y] : the point "X Y" in the middle (or at FRACTION_Y of the height).
centre_of() {
    local left top width height
    read -r left top width height <<<"$1"
    [[ -n $height ]] || return 1
    awk -v l="$left" -v t="$top" -v w="$width" -v h="$height" -v f="${2:-0.5}" \
        'BEGIN { printf "%d %d\n", l + w / 2, t + h * f }'
}

# move_to "X Y" : moves the pointer to a point of the Windows screen.
move_to() {
    local x y
    read -r x y <<<"$1"
    [[ -n $y ]] || { note "no point to move to"; return 1; }
    xdotool mousemove "$((DESKTOP_X + x))" "$((DESKTOP_Y + y))"
}

# click_at "X Y" [BUTTON [COUNT]] : moves the pointer there and clicks; COUNT clicks in a row make a double-click,
# and the first of them never pairs with an earlier one. Asking for the desktop window's geometry is a round trip to
# the X server after the clicks, so once xdotool returns the server has them, and the time taken then is no earlier
# than theirs.
click_at() {
    local button=${2:-1}
    move_to "$1" || return
    wait_out_double_click "$button" "$1"
    xdotool click --repeat "${3:-1}" --delay 80 "$button" getwindowgeometry "$DESKTOP_WINDOW" >/dev/null || return
    clicked "$button" "$1"
}

# click_control KIND [FRACTION_Y] : clicks a control of the main window (see control_fact), in its middle or at
# FRACTION_Y of its height.
click_control() {
    local point
    point=$(centre_of "$(control_fact "$(main_facts)" "$1" screen_rect)" "${2:-0.5}") ||
        { note "the main window has no control '$1' to click"; return 1; }
    click_at "$point"
}

# click_tray [BUTTON [COUNT]] : clicks the program's tray icon. Wine 10 gives each tray icon an X window of its own
# and leaves the X keyboard focus there after a click, so that keys typed next would go to the taskbar instead of
# the foreground window; the focus goes back to the desktop's X window, where a user's keyboard types.
click_tray() {
    click_at "$TRAY_ICON" "${1:-1}" "${2:-1}" || return
    xdotool windowfocus "$DESKTOP_WINDOW" 2>/dev/null || true
}

# press_middle : holds the middle button over PRESS_POINT until a chord arrives (or CHORD_WAIT_SECONDS pass), then
# releases it and waits until the program's ticks are quiet. Sets PRESS_MARK to the log mark taken before the
# press; the checks that follow judge what arrived after it.
press_middle() {
    PRESS_MARK=$(keylog_lines)
    move_to "$PRESS_POINT"
    xdotool mousedown 2
    wait_for "$CHORD_WAIT_SECONDS" at_least_injected "$PRESS_MARK" 6 ||
        note "no chord within $CHORD_WAIT_SECONDS s of holding the middle button"
    xdotool mouseup 2
    wait_quiet "$PRESS_MARK" || note "chords still arriving $QUIET_DEADLINE s after the middle button was released"
}

# hold_middle SECONDS : holds the middle button over PRESS_POINT for a fixed time, for a check that nothing comes
# of such a press.
hold_middle() {
    move_to "$PRESS_POINT"
    xdotool mousedown 2
    sleep "$1"
    xdotool mouseup 2
}
