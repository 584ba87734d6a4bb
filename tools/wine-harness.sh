#!/usr/bin/env bash
# Runs Windows programs and their tests under Wine in a reusable, prepared prefix.
#
#   wine-harness.sh up              prepare locale, display, prefix, registry and a persistent wineserver
#   wine-harness.sh run [--expect REGEX] EXE [ARGS]
#                                   run EXE there; its output passes through, its exit code is ours. With --expect
#                                   the run also fails when no line of its output matches REGEX (grep -E): a
#                                   program that never ran cannot pass on an exit code of 0.
#   wine-harness.sh down            stop the wineserver and the Xvfb this harness started (prefix stays)
#   wine-harness.sh env             print export lines for scripts that drive the same display (xdotool)
#   wine-harness.sh mode            print how 32-bit programs run here: native or emulated
#   wine-harness.sh loader EXE      print the Wine loader that `run` starts EXE with
#
# Environment:
#   DESKFLIP_I386          how Wine's 32-bit loader runs: native (the kernel runs i386 code), emulated (qemu's
#                          user-mode emulator through binfmt_misc, see tools/i386-emulation.sh) or auto (default:
#                          native where the kernel allows it, else emulated).
#   DESKFLIP_WINEPREFIX    the prefix (default <repo>/build/wine/<mode>, so each mode has a prefix of its own).
# A DISPLAY that is set is used as is; without one the harness starts its own Xvfb and remembers it by the prefix.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly REPO
readonly I386_TOOL=$REPO/tools/i386-emulation.sh
# shellcheck source=tools/lib/wine-locale.sh
source "$REPO/tools/lib/wine-locale.sh"
# shellcheck source=tools/lib/pe.sh
source "$REPO/tools/lib/pe.sh"

die() { echo "wine-harness: WINE_HARNESS_FAILED: $*" >&2; exit 1; }
log() { echo "wine-harness: $*" >&2; }

# The mode is settled before anything else, since the default prefix depends on it.
MODE=${DESKFLIP_I386:-auto}
case $MODE in
    auto) MODE=$("$I386_TOOL" mode) || die "cannot tell how this machine runs i386 code" ;;
    native | emulated) ;;
    *) die "DESKFLIP_I386 must be native, emulated or auto, not '$MODE'" ;;
esac
readonly MODE
export DESKFLIP_I386=$MODE

PREFIX=${DESKFLIP_WINEPREFIX:-$REPO/build/wine/$MODE}
[[ $PREFIX == /* ]] || PREFIX=$PWD/$PREFIX   # Wine wants an absolute prefix
readonly PREFIX
STATE_DIR=$(dirname "$PREFIX")
readonly STATE_DIR
NAME=$(basename "$PREFIX")
readonly NAME
readonly DISPLAY_FILE=$STATE_DIR/$NAME.xvfb-display
readonly XVFB_PID_FILE=$STATE_DIR/$NAME.xvfb-pid
readonly SERVER_DISPLAY_FILE=$STATE_DIR/$NAME.server-display
readonly LOCK_FILE=$STATE_DIR/$NAME.lock
readonly LOG_FILE=$STATE_DIR/$NAME.log
# Bump when the prepared state of the prefix changes, so existing prefixes get redone once. It records the mode
# the prefix was made in.
readonly STAMP=$PREFIX/.deskflip-harness-v3
readonly SCREEN=1024x768
readonly SERVER_LINGER_SECONDS=120
readonly I386_LOADER=/usr/lib/wine/wine X86_64_LOADER=/usr/lib/wine/wine64
readonly FONT_FAMILY="WenQuanYi Micro Hei"

export WINEPREFIX=$PREFIX
export WINEDEBUG=-all
# No Mono/Gecko install prompts, no menu entries written into the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

use_locale() {
    ensure_wine_locale || die "cannot make the locale $WINE_LOCALE"
    export LANG=$WINE_LOCALE LC_ALL=$WINE_LOCALE
}

ensure_wine() {
    command -v wine >/dev/null || die "wine is not installed; run tools/setup-debian.sh"
    # Without the i386 loader Debian's wine runs 32-bit programs as nothing and reports success.
    [[ -x $I386_LOADER ]] || die "$I386_LOADER is missing (package wine32:i386); 32-bit programs would not run"
}

# Makes 32-bit programs run the way MODE says, checked on every call: binfmt_misc entries do not survive a restart,
# and one left behind by an emulated run would quietly route the native runs through the emulator.
ensure_i386_mode() {
    local current
    current=$("$I386_TOOL" current) || die "cannot tell how i386 programs run"
    case $MODE in
        native)
            if [[ $current == emulated ]]; then
                log "i386 programs were routed through the emulator; removing that entry for a native run"
                "$I386_TOOL" unregister || die "cannot remove the emulator's binfmt_misc entry"
                current=$("$I386_TOOL" current)
            fi
            [[ $current == native ]] || die "this machine does not run i386 code natively ($current); use DESKFLIP_I386=emulated"
            ;;
        emulated)
            [[ $current == emulated ]] || "$I386_TOOL" register || die "cannot set up i386 emulation"
            eval "$("$I386_TOOL" env)"
            ;;
    esac
    # Only where the 32-bit loader really runs is a prefix made whole (a 64-bit-only prefix lacks syswow64).
    "$I386_LOADER" --version >/dev/null 2>&1 || die "Wine's 32-bit loader does not start in $MODE mode"
}

xvfb_alive() {
    [[ -f $XVFB_PID_FILE && -f $DISPLAY_FILE ]] || return 1
    local pid n
    pid=$(<"$XVFB_PID_FILE") n=$(<"$DISPLAY_FILE")
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == Xvfb && -S /tmp/.X11-unix/X${n#:} ]]
}

start_xvfb() {
    command -v Xvfb >/dev/null || die "Xvfb is not installed; run tools/setup-debian.sh"
    local n pid
    for ((n = 90; n < 190; n++)); do
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
        # Detached from our stdio and from the lock, so ctest's pipes close when the test ends.
        setsid Xvfb ":$n" -screen 0 "${SCREEN}x24" -nolisten tcp </dev/null >>"$LOG_FILE" 2>&1 9>&- &
        pid=$!
        for _ in $(seq 50); do
            [[ -S /tmp/.X11-unix/X$n ]] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if [[ -S /tmp/.X11-unix/X$n ]] && kill -0 "$pid" 2>/dev/null; then
            echo "$pid" >"$XVFB_PID_FILE"
            echo ":$n" >"$DISPLAY_FILE"
            log "started Xvfb :$n (pid $pid)"
            return
        fi
        kill "$pid" 2>/dev/null || true   # lost a race for this number; try the next one
    done
    die "no free X display between :90 and :189 (see $LOG_FILE)"
}

choose_display() {
    if [[ -n ${DISPLAY:-} ]]; then return; fi
    xvfb_alive || start_xvfb
    DISPLAY=$(<"$DISPLAY_FILE")
    export DISPLAY
}

write_registry() {
    local reg=$STATE_DIR/$NAME.harness.reg
    cat >"$reg" <<EOF
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"Tahoma"="$FONT_FAMILY"
"SimSun"="$FONT_FAMILY"
"MS Shell Dlg"="$FONT_FAMILY"
"MS Shell Dlg 2"="$FONT_FAMILY"
"Microsoft YaHei"="$FONT_FAMILY"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"="shell"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
"shell"="$SCREEN"
EOF
    wine regedit /S "$reg" </dev/null >>"$LOG_FILE" 2>&1 9>&-
    wine reg query 'HKCU\Software\Wine\Explorer\Desktops' /v shell </dev/null 2>/dev/null 9>&- | grep -q "$SCREEN" \
        || die "virtual desktop registry key did not stick (see $LOG_FILE)"
    wine reg query 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Shell Dlg' </dev/null 2>/dev/null 9>&- \
        | grep -q "$FONT_FAMILY" || die "font replacement registry key did not stick (see $LOG_FILE)"
}

ensure_prefix() {
    if [[ -f $STAMP ]]; then
        local made
        made=$(sed -n 's/^made=//p' "$STAMP")
        [[ $made == "$MODE" ]] || log "prefix $PREFIX was made $made; running it $MODE"
        return
    fi
    fc-list 2>/dev/null | grep -q "$FONT_FAMILY" || die "font '$FONT_FAMILY' missing (fonts-wqy-microhei)"
    log "initialising Wine prefix $PREFIX (once, about half a minute)"
    local start=$SECONDS
    mkdir -p "$PREFIX"
    wineserver -k 2>/dev/null || true
    wineboot -i </dev/null >>"$LOG_FILE" 2>&1 9>&-
    write_registry
    # Window frames draw their buttons with Marlett. Wine does not load it from the fonts-wine package by itself,
    # so without a copy in the prefix the caption shows the letters "0 1 r" instead of its buttons.
    cp /usr/share/wine/fonts/marlett.ttf "$PREFIX/drive_c/windows/Fonts/" \
        || die "Marlett font missing (fonts-wine)"
    wineserver -w   # let the registry reach the disk before the prefix is called ready
    echo "made=$MODE" >"$STAMP"
    log "prefix ready in $((SECONDS - start)) s ($MODE)"
}

# The wineserver outlives single runs, so each program starts in a fraction of a second. Its session is
# bound to one display (the virtual desktop window lives there), so a different display means a new server.
ensure_server() {
    local recorded=
    [[ -f $SERVER_DISPLAY_FILE ]] && recorded=$(<"$SERVER_DISPLAY_FILE")
    if [[ $recorded != "$DISPLAY" ]]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    # Exits at once with an error when a server for this prefix is already running.
    if wineserver "-p$SERVER_LINGER_SECONDS" </dev/null >>"$LOG_FILE" 2>&1 9>&-; then
        echo "$DISPLAY" >"$SERVER_DISPLAY_FILE"
        # Start Wine's own background processes (services, the desktop) now, with harmless stdio,
        # rather than from a test whose output pipe they would then hold open.
        wine cmd /c exit </dev/null >>"$LOG_FILE" 2>&1 9>&-
    fi
}

cmd_up() {
    mkdir -p "$STATE_DIR"
    exec 9>"$LOCK_FILE"
    flock 9   # parallel ctest jobs share one prefix, display and server
    use_locale
    ensure_wine
    ensure_i386_mode
    choose_display
    ensure_prefix
    ensure_server
    exec 9>&-
}

# The loader for EXE: a 64-bit program goes straight to the 64-bit loader, so that it never waits on the 32-bit
# one (which, emulated, is the slow path).
loader_for() {
    [[ -f $1 ]] || { echo wine; return; }   # a program of the prefix itself, by name
    if [[ $(pe_magic "$1") == 020b && -x $X86_64_LOADER ]]; then echo "$X86_64_LOADER"; else echo wine; fi
}

cmd_run() {
    local expect=
    if [[ ${1:-} == --expect ]]; then
        [[ $# -ge 2 ]] || die "usage: wine-harness.sh run [--expect REGEX] EXE [ARGS...]"
        expect=$2
        shift 2
    fi
    [[ $# -ge 1 ]] || die "usage: wine-harness.sh run [--expect REGEX] EXE [ARGS...]"
    [[ -f $1 ]] || die "no such program: $1"
    cmd_up
    local loader
    loader=$(loader_for "$1")
    [[ -n $expect ]] || exec "$loader" "$@"

    # The output goes to a file rather than a pipe: a Wine process started on the way could hold a pipe open.
    local output status=0
    output=$(mktemp "$STATE_DIR/run.XXXXXX")
    "$loader" "$@" >"$output" 2>&1 || status=$?
    tr -d '\r' <"$output"
    if [[ $status -eq 0 ]] && ! tr -d '\r' <"$output" | grep -Eq -- "$expect"; then
        rm -f "$output"
        die "$(basename "$1") exited 0 without printing a line that matches '$expect'"
    fi
    rm -f "$output"
    return "$status"
}

cmd_down() {
    if [[ -d $PREFIX ]]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    rm -f "$SERVER_DISPLAY_FILE"
    if xvfb_alive; then
        local pid
        pid=$(<"$XVFB_PID_FILE")
        kill "$pid"
        for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        log "stopped Xvfb $(<"$DISPLAY_FILE") (pid $pid)"
    fi
    rm -f "$XVFB_PID_FILE" "$DISPLAY_FILE"
}

cmd_env() {
    cmd_up >&2
    local var
    for var in WINEPREFIX DISPLAY WINEDEBUG WINEDLLOVERRIDES LANG LC_ALL DESKFLIP_I386; do
        printf 'export %s=%q\n' "$var" "${!var}"
    done
    [[ -z ${QEMU_SET_ENV:-} ]] || printf 'export QEMU_SET_ENV=%q\n' "$QEMU_SET_ENV"
}

case ${1:-} in
    up) cmd_up ;;
    run) shift; cmd_run "$@" ;;
    down) cmd_down ;;
    env) cmd_env ;;
    mode) echo "$MODE" ;;
    loader) [[ $# -eq 2 ]] || die "usage: wine-harness.sh loader EXE"; loader_for "$2" ;;
    *) die "usage: wine-harness.sh up | run [--expect REGEX] EXE [ARGS...] | down | env | mode | loader EXE" ;;
esac
