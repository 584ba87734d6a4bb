# shellcheck shell=bash
# The keyboard observer's log (tools/e2e/keyboard_observer.exe): a first line "ready", then one line per key event
# of the desktop, "<vk in hex> <down|up> <injected|physical> <extended|normal>". A mark is a count of lines: what
# came after it is what an action caused.
#
# Uses KEYLOG (the log's path).

# How long no injected event must arrive before the toggle counts as quiet: twenty timer periods, since emulated,
# the program's ticks and the observer's hook can lag well behind the wall clock, and a chord that arrives after
# this would be taken for one of the next press.
readonly QUIET_SECONDS=1

observer_ready() { [[ -s $KEYLOG ]] && head -n1 "$KEYLOG" | grep -qx ready; }
keylog_lines() { wc -l <"$KEYLOG"; }

# The injected key events logged after line MARK.
injected_since() { tail -n "+$(($1 + 1))" "$KEYLOG" | awk '$3 == "injected"'; }
injected_count_since() { injected_since "$1" | wc -l; }
injected_count_is() { (($(injected_count_since "$1") == $2)); }
at_least_injected() { (($(injected_count_since "$1") >= $2)); }

# key_seen_since MARK VK UP_OR_DOWN : whether the observer logged that event of the key VK (hex) after MARK.
key_seen_since() {
    tail -n "+$(($1 + 1))" "$KEYLOG" |
        awk -v vk="$2" -v state="$3" '$1 == vk && $2 == state { found = 1 } END { exit !found }'
}

# wait_quiet MARK : waits until no injected event has arrived for QUIET_SECONDS; fails when the events have not
# stopped within QUIET_DEADLINE seconds.
readonly QUIET_DEADLINE=30
wait_quiet() {
    local count deadline
    deadline=$(deadline_after "$QUIET_DEADLINE")
    count=$(injected_count_since "$1")
    until holds_for "$QUIET_SECONDS" injected_count_is "$1" "$count"; do
        past "$deadline" && return 1
        count=$(injected_count_since "$1")
    done
}

# chords_alternate_from MARK FIRST : whether the injected events after MARK are whole chords Ctrl+Win+arrow, six
# events in the order Ctrl down, LWin down, arrow down, Ctrl up, LWin up, arrow up, none extended, with arrows
# alternating from FIRST (25 left, 27 right). Prints the arrows it saw, or the event that broke the pattern.
# A low-level hook may see the program's VK_CONTROL (11) in its left-hand form VK_LCONTROL (a2), as Windows shows
# it; both are Ctrl (docs/wine-differences.md).
chords_alternate_from() {
    injected_since "$1" | awk -v first="$2" '
        { ev[n++] = ($1 == "a2" ? "11" : $1) " " $2 " " $4 }
        END {
            if (n == 0 || n % 6 != 0) { print "events: " n; exit 1 }
            arrow = first
            for (i = 0; i < n; i += 6) {
                want[0] = "11 down normal"; want[1] = "5b down normal"; want[2] = arrow " down normal"
                want[3] = "11 up normal";   want[4] = "5b up normal";   want[5] = arrow " up normal"
                for (j = 0; j < 6; j++) if (ev[i + j] != want[j]) { print "event " i + j ": " ev[i + j]; exit 1 }
                printf "%s ", (arrow == "25" ? "Left" : "Right")
                arrow = (arrow == "25" ? "27" : "25")
            }
            print ""
        }'
}

# check_chords DESCRIPTION MARK FIRST : a check that the injected events after MARK are whole chords alternating
# from FIRST. The description gets the arrows seen (also kept in CHORDS_SEEN), or what broke the pattern.
check_chords() {
    if CHORDS_SEEN=$(chords_alternate_from "$2" "$3"); then
        pass "$1 (${CHORDS_SEEN% })"
    else
        fail "$1 ($CHORDS_SEEN)"
    fi
}
