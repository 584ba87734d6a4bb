# shellcheck shell=bash
# Clicks meant as single clicks that never make a double-click. The system takes a second press of a button for a
# double-click when it comes within the double-click time (GetDoubleClickTime) of the first and near it
# (SM_CXDOUBLECLK x SM_CYDOUBLECLK around it), and a double-click on the tray icon ends the program. Two steps of a
# script that click the same spot can come that close on a busy machine, so before each click click_at (input.sh)
# waits out the rest of that time since the last click of the same button near the same point. Each program tells
# its double-clicks apart on its own, so clicks elsewhere in between do not count. The margin on top covers Wine,
# which stamps the messages from the X server's event times through an offset that it corrects as it goes.
#
# Uses probe.sh (the system's double-click time and rectangle) and ARTIFACTS (clicks.log).

readonly DOUBLE_CLICK_MARGIN_US=100000
declare -A last_click_us=()   # "BUTTON X Y" -> EPOCHREALTIME (microseconds) once the X server had the click

# learn_double_click : asks the system for its double-click time and rectangle (window_probe mouse).
learn_double_click() {
    local facts
    facts=$(probe mouse) || { note "the probe cannot tell the double-click time"; return 1; }
    DOUBLE_CLICK_MS=$(fact double_click_ms "$facts")
    read -r DOUBLE_CLICK_WIDTH DOUBLE_CLICK_HEIGHT <<<"$(fact double_click_size "$facts")"
    [[ $DOUBLE_CLICK_MS =~ ^[0-9]+$ && $DOUBLE_CLICK_WIDTH =~ ^[0-9]+$ && $DOUBLE_CLICK_HEIGHT =~ ^[0-9]+$ ]] ||
        { note "the probe gave no double-click time and size: $facts"; return 1; }
    readonly DOUBLE_CLICK_MS DOUBLE_CLICK_WIDTH DOUBLE_CLICK_HEIGHT
}

# near_enough_for_double_click "X1 Y1" "X2 Y2" : whether a second press at the one point could pair with a first at
# the other (the whole rectangle either way, to be safe).
near_enough_for_double_click() {
    local x1 y1 x2 y2 dx dy
    read -r x1 y1 <<<"$1"
    read -r x2 y2 <<<"$2"
    dx=$((x1 - x2)) dy=$((y1 - y2))
    ((dx < 0)) && dx=$((-dx))
    ((dy < 0)) && dy=$((-dy))
    ((dx <= DOUBLE_CLICK_WIDTH && dy <= DOUBLE_CLICK_HEIGHT))
}

# wait_out_double_click BUTTON "X Y" : waits until a press of BUTTON at that point can no longer pair with an
# earlier click into a double-click. Each click is logged in the artefacts' clicks.log with the wait before it.
wait_out_double_click() {
    local key button point last=0 now wait_us
    for key in "${!last_click_us[@]}"; do
        button=${key%% *} point=${key#* }
        if [[ $button != "$1" ]] || ! near_enough_for_double_click "$point" "$2"; then continue; fi
        ((last_click_us[$key] > last)) && last=${last_click_us[$key]}
    done
    now=${EPOCHREALTIME//[!0-9]/}
    wait_us=$((last + ${DOUBLE_CLICK_MS:?learn_double_click first} * 1000 + DOUBLE_CLICK_MARGIN_US - now))
    ((wait_us > 0)) || wait_us=0
    ((wait_us == 0)) || sleep "$(printf '%d.%06d' $((wait_us / 1000000)) $((wait_us % 1000000)))"
    if ((last == 0)); then
        echo "button $1 at $2: first click near there" >>"$ARTIFACTS/clicks.log"
    else
        echo "button $1 at $2: waited $((wait_us / 1000)) ms, $(((${EPOCHREALTIME//[!0-9]/} - last) / 1000)) ms" \
            "after the last click near there" >>"$ARTIFACTS/clicks.log"
    fi
}

# clicked BUTTON "X Y" : notes a click just made (once the X server has it).
clicked() { last_click_us["$1 $2"]=${EPOCHREALTIME//[!0-9]/}; }
