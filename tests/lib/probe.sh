# shellcheck shell=bash
# What the desktop shows, as tools/e2e/window_probe.exe reads it (key=value facts), and the tray icon's pixels.
#
# Uses PROBE (the probe's path), ARTIFACTS, and once the desktop is known DESKTOP_WINDOW (its X window) and TRAY_SLOT
# (the first tray slot, WIDTHxHEIGHT+X+Y).

# The program's texts as the probe prints them (UTF-8).
# shellcheck disable=SC2034 # for the scripts
readonly START_TEXT="摸鱼：启动" STOP_TEXT="摸鱼：停止" LABEL_TEXT="调整为最后一个桌面"
readonly TIP_TEXT="摸鱼中。。。什么？被发现了(?｀?Д?′)!!"

# probe COMMAND [EXE] : the probe's facts; fails when it finds nothing.
probe() { "$(loader_for "$PROBE")" "$PROBE" "$@" </dev/null 2>/dev/null 8>&- | tr -d '\r'; }

# fact KEY FACTS : the value of KEY in the probe's output FACTS.
fact() { sed -n "s/^$1=//p" <<<"$2" | head -n1; }

# main_facts [EXE] : the facts of EXE's main window (default deskflip.exe).
main_facts() { probe main "${1:-deskflip.exe}"; }
main_fact() { fact "$1" "$(main_facts "${@:2}")"; }   # main_fact KEY [EXE]

# facts_line FACTS KEY... : the values of those keys on one line.
facts_line() {
    local facts=$1 key values=()
    shift
    for key; do values+=("$(fact "$key" "$facts")"); done
    echo "${values[*]}"
}
# main_state KEY... : those facts of the main window on one line, from one probe.
main_state() { local facts; facts=$(main_facts) && facts_line "$facts" "$@"; }

main_visible() { [[ $(main_fact visible "$@") == 1 ]]; }
main_hidden() { [[ $(main_fact visible "$@") == 0 ]]; }
main_iconic() { [[ $(main_fact iconic "$@") == 1 ]]; }
# The window is shown and has the keyboard: what a left click on the tray icon makes of it.
main_in_front() { local facts; facts=$(main_facts "$@") && [[ $(facts_line "$facts" visible foreground) == "1 1" ]]; }

# window_or_end PID [EXE] : whether EXE's main window is visible, or the process PID has ended (so that a program
# which ends without showing a window is not waited for).
window_or_end() { main_visible "${@:2}" || ended "$1"; }

# window_appears PID [EXE] : waits until EXE's main window shows (not while the process has ended), and keeps its
# facts in MAIN_FACTS.
# shellcheck disable=SC2034 # MAIN_FACTS is for the caller
window_appears() {
    wait_for "$START_SECONDS" window_or_end "$@" && main_visible "${@:2}" && MAIN_FACTS=$(main_facts "${@:2}")
}

# control_fact FACTS KIND FIELD : FIELD (class, text, client_rect, screen_rect, style, visible) of the main window's
# control of KIND: start, stop, edit, label, spin.
control_fact() {
    local facts=$1 kind=$2 field=$3 class text i count
    count=$(fact children "$facts")
    for ((i = 0; i < ${count:-0}; i++)); do
        class=$(fact "child$i.class" "$facts")
        text=$(fact "child$i.text" "$facts")
        case $kind:${class,,} in
            start:button) [[ $text == "$START_TEXT" ]] || continue ;;
            stop:button) [[ $text == "$STOP_TEXT" ]] || continue ;;
            edit:edit | spin:msctls_updown32) ;;
            label:static) [[ $text == "$LABEL_TEXT" ]] || continue ;;
            *) continue ;;
        esac
        fact "child$i.$field" "$facts"
        return
    done
}

box_text() { control_fact "$(main_facts)" edit text; }

tray_facts() { probe tray; }
tip_shown() { [[ $(fact tip_shown "$(tray_facts)") == 1 ]]; }
dialog_shown() { probe dialog "$1" >/dev/null; }

# Whether the taskbar shows a tray icon in its first slot: the slot's pixels against those of the empty slot,
# taken before the program started (tray_slot_pixels tray-slot-empty.png). Only the program under test puts an
# icon into this desktop's tray.
tray_slot_pixels() { import -window "$DESKTOP_WINDOW" -crop "$TRAY_SLOT" +repage "$ARTIFACTS/$1"; }
tray_icon_changed_pixels() {
    local count status=0
    tray_slot_pixels tray-slot.png
    # compare prints the count of differing pixels and exits 1 when there are any, 2 when it cannot compare.
    count=$(compare -metric AE "$ARTIFACTS/tray-slot-empty.png" "$ARTIFACTS/tray-slot.png" null: 2>&1) || status=$?
    ((status <= 1)) || { note "cannot compare the tray slot: $count"; return 1; }
    echo "$count"
}
tray_icon_shown() { local n; n=$(tray_icon_changed_pixels) && ((n >= 10)); }
tray_icon_gone() { local n; n=$(tray_icon_changed_pixels) && ((n == 0)); }

# shot NAME : a screenshot of the desktop into the artefacts.
shot() { import -window "$DESKTOP_WINDOW" "$ARTIFACTS/$1.png"; }
