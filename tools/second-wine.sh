#!/usr/bin/env bash
# A minimal root of the other Debian release, with its Wine, for testing the host's builds under a second Wine:
# Debian 13 (Wine 10) on a Debian 12 host, Debian 12 (Wine 8) on a Debian 13 host.
#
#   second-wine.sh make          make the root, or check the one in the cache and remake it when it is broken
#   second-wine.sh check         exit 0 when the cached root is whole
#   second-wine.sh run CMD...    run CMD in the root, from the current directory, with the checkout at its own path
#   second-wine.sh release       print the other release's name
#   second-wine.sh path          print the root's path
#   second-wine.sh version       print the root's Wine version
#
# The root lives outside the checkout, in $DESKFLIP_CACHE (default /var/cache/deskflip), and is shared by every
# checkout on the machine. `run` mounts proc, sys, dev and the checkout in a mount namespace of its own, so the
# mounts are gone when its last process ends, whatever way it ends, and nothing else on the machine sees them.
# i386 code runs in the root as the kernel runs it on the host: binfmt_misc entries registered on the host apply
# inside (the emulator's is registered with flag F, which opens the interpreter when registering). Needs root.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly REPO
# shellcheck source=tools/lib/wine-locale.sh
source "$REPO/tools/lib/wine-locale.sh"
# shellcheck source=tools/lib/debian.sh
source "$REPO/tools/lib/debian.sh"

die() { echo "second-wine: $*" >&2; exit 1; }
log() { echo "second-wine: $*" >&2; }

other_release() {
    local codename
    codename=$(debian_codename)
    case $codename in
        bookworm) echo trixie ;;
        trixie) echo bookworm ;;
        *) die "this host is '${codename:-unknown}'; the second Wine needs Debian 12 (bookworm) or 13 (trixie)" ;;
    esac
}

RELEASE=${DESKFLIP_SECOND_RELEASE:-$(other_release)}
readonly RELEASE
readonly CACHE=${DESKFLIP_CACHE:-/var/cache/deskflip}
readonly ROOT=$CACHE/$RELEASE-root
readonly LOCK=$CACHE/$RELEASE-root.lock

# What the tests of the exes need inside: Wine with its 32-bit part; Xvfb, xdotool and X tools for the harness and
# the end-to-end checks; ImageMagick for their screenshots and tray pixels; the CJK font, Wine's Marlett and the
# zh_CN.UTF-8 locale for the program's texts; ctest to run the suites the host built; the X extensions Wine's 64-bit
# display driver uses (only recommended by libwine); the MinGW objdumps with which the suites check the exes' imports.
readonly PACKAGES=(
    wine wine32:i386 wine64 libwine:i386
    xvfb xauth xdotool x11-utils imagemagick
    libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxfixes3
    fonts-wqy-microhei fonts-wine fontconfig locales
    procps file cmake binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
)
# The recipe the root was made from; a root made from another one is remade.
RECIPE="$RELEASE ${PACKAGES[*]} locale=$WINE_LOCALE"
readonly RECIPE
readonly STAMP=$ROOT/.deskflip-second-wine

# in_namespace DIR CMD... : runs CMD in the root DIR with proc, sys, dev and the checkout mounted, in a mount
# namespace of its own.
in_namespace() {
    command -v unshare >/dev/null || die "unshare is missing (util-linux)"
    unshare --mount --propagation private -- "$0" inside "$@"
}

cmd_inside() {
    local root=$1
    shift
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mkdir -p "$root$REPO"
    mount --bind "$REPO" "$root$REPO"
    # Start where the caller stands when that is inside the checkout, else at the checkout.
    local dir=$PWD
    [[ $dir == "$REPO" || $dir == "$REPO"/* ]] || dir=$REPO
    unset DISPLAY XAUTHORITY   # the host's display is not reachable from the root; the harness starts its own
    exec chroot "$root" /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$dir" "$@"
}

# The checks a root must pass to be used: made from today's recipe, every package installed, the locale there and
# Wine's 64-bit loader starting (the 32-bit one is the harness's to check, since it may need the emulator).
root_whole() {
    local root=$1
    [[ -f $root/.deskflip-second-wine && $(<"$root/.deskflip-second-wine") == "$RECIPE" ]] || return 1
    in_namespace "$root" /bin/sh -c '
        states=$(dpkg-query -W -f="\${Status}\n" "$@") || exit 1   # fails when a package is unknown
        echo "$states" | grep -vqx "install ok installed" && exit 1
        locale -a | grep -qix "zh_CN\.utf8" && /usr/lib/wine/wine64 --version >/dev/null 2>&1' \
        sh "${PACKAGES[@]}" 2>/dev/null
}

# remove DIR : removes a root, never crossing into a mount that a killed run may have left in it.
remove() {
    [[ -e $1 ]] || return 0
    local mounts
    mounts=$(findmnt -rn -o TARGET | grep -F "$1/" | sort -r) || true
    [[ -z $mounts ]] || xargs -r -d '\n' umount -R -l <<<"$mounts" || true
    rm -rf --one-file-system "$1"
}

build_root() {
    local new=$ROOT.new start=$SECONDS
    remove "$new"
    command -v debootstrap >/dev/null || die "debootstrap is missing; run tools/setup-debian.sh"
    local from
    from=$(debian_mirror)
    log "making a $RELEASE root in $ROOT from $from"
    # debootstrap mounts proc and sys in the root by itself: in a namespace of its own, they cannot outlive it.
    unshare --mount --propagation private -- \
        debootstrap --variant=minbase --include=ca-certificates "$RELEASE" "$new" "$from" >"$CACHE/$RELEASE-debootstrap.log" 2>&1 ||
        die "debootstrap failed (see $CACHE/$RELEASE-debootstrap.log)"
    log "debootstrap done in $((SECONDS - start)) s; installing Wine and the test tools"
    install_packages "$new" || die "installing the packages failed (see $CACHE/$RELEASE-packages.log)"
    remove "$ROOT"
    mv "$new" "$ROOT"
    log "root ready in $((SECONDS - start)) s: $(root_wine_version)"
}

# install_packages DIR : installs the recipe's packages and the locale into the root DIR and stamps it.
install_packages() {
    local root=$1 start=$SECONDS
    rm -f "$root/.deskflip-second-wine"
    in_namespace "$root" /bin/sh -c '
        set -e
        dpkg --add-architecture i386
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
        apt-get clean' sh "${PACKAGES[@]}" >"$CACHE/$RELEASE-packages.log" 2>&1 || return
    ensure_wine_locale "$root" >>"$CACHE/$RELEASE-packages.log" 2>&1 || return
    echo "$RECIPE" >"$root/.deskflip-second-wine"
    log "packages done in $((SECONDS - start)) s"
}

root_wine_version() { in_namespace "$ROOT" /usr/lib/wine/wine64 --version; }

cmd_make() {
    mkdir -p "$CACHE"
    exec 9>"$LOCK"
    flock 9   # one maker at a time; a second one finds the root made
    if root_whole "$ROOT"; then
        log "the cached $RELEASE root is whole: $(root_wine_version)"
        return
    fi
    # A root of an older recipe whose packages still install needs only the new ones; anything else is made anew.
    if [[ -f $STAMP ]]; then
        log "the cached $RELEASE root is of another recipe; bringing its packages up to date"
        install_packages "$ROOT" && root_whole "$ROOT" && return
    fi
    [[ -e $ROOT ]] && log "the cached $RELEASE root is broken; making it again"
    build_root
    root_whole "$ROOT" || die "the new root fails its own check"
}

cmd_run() {
    [[ $# -ge 1 ]] || die "usage: second-wine.sh run CMD [ARGS...]"
    [[ -f $STAMP ]] || die "no $RELEASE root in $ROOT; run tools/second-wine.sh make"
    # Shared with other runs, exclusive with a maker that would remake the root under them. Held by flock itself
    # (-o), not by what the command leaves running, such as a lingering wineserver.
    flock -s -o "$LOCK" "$0" run-locked "$@"
}

if [[ $EUID -ne 0 ]]; then   # debootstrap, chroot and mounts need root
    command -v sudo >/dev/null || die "run as root (sudo is not available)"
    exec sudo --preserve-env=DESKFLIP_CACHE,DESKFLIP_SECOND_RELEASE,DESKFLIP_I386,DESKFLIP_WINEPREFIX "$0" "$@"
fi
case ${1:-} in
    make) cmd_make ;;
    check) root_whole "$ROOT" ;;
    run) shift; cmd_run "$@" ;;
    run-locked) shift; in_namespace "$ROOT" "$@" ;;
    release) echo "$RELEASE" ;;
    path) echo "$ROOT" ;;
    version) root_wine_version ;;
    inside) shift; cmd_inside "$@" ;;
    *) die "usage: second-wine.sh make | check | run CMD... | release | path | version" ;;
esac
