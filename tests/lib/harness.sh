# shellcheck shell=bash
# A script's hold on the tools that run Windows programs here: the environment that tools/wine-harness.sh and
# tools/i386-emulation.sh hand out, and the run lock of the harness's desktop.

# adopt_env COMMAND... : takes over the environment that COMMAND prints as `export NAME=VALUE` lines (values quoted
# with printf %q). Fails, and adopts nothing, when COMMAND fails or prints anything else.
adopt_env() {
    local lines line
    lines=$("$@") || { echo "$(basename "$1"): no environment from '$*'" >&2; return 1; }
    while IFS= read -r line; do
        [[ -z $line || $line =~ ^export\ [A-Za-z_][A-Za-z0-9_]*= ]] ||
            { echo "$(basename "$1"): not an export line: $line" >&2; return 1; }
    done <<<"$lines"
    eval "$lines"
}

# lock_desktop : waits (up to 5 minutes) until no other script drives this prefix's desktop, then holds it for the
# rest of the run. Two runs would move the same pointer and type into each other's windows. The lock is held on
# descriptor 8, which the Windows programs must not inherit (see launch in wait.sh): Wine's background processes
# would keep it after the script ended.
lock_desktop() {
    exec 8>"$WINEPREFIX.e2e.lock"
    flock -w 300 8 || { echo "$(basename "$0" .sh): another run holds $WINEPREFIX.e2e.lock" >&2; return 1; }
}
