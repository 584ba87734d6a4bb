#!/usr/bin/env bash
# Installs everything the build, the tests under Wine, the end-to-end checks, fuzzing and benchmarks need on
# Debian 12 (bookworm) or 13 (trixie). Safe to run again: already installed packages are left alone.
set -euo pipefail

if [[ $EUID -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup-debian: run as root (sudo is not available)" >&2; exit 1; }
    exec sudo -E bash "$0" "$@"
fi

export DEBIAN_FRONTEND=noninteractive
TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly TOOLS
# shellcheck source=tools/lib/wine-locale.sh
source "$TOOLS/lib/wine-locale.sh"
# shellcheck source=tools/lib/debian.sh
source "$TOOLS/lib/debian.sh"

# What differs between the two releases: the clang runtime's package is named after clang's version, and qemu's
# user-mode emulator must be 10.x (see below), which Debian 12 has only in bookworm-backports and Debian 13 in itself.
CODENAME=$(debian_codename)
readonly CODENAME
case $CODENAME in
    bookworm) readonly CLANG_RUNTIME=libclang-rt-14-dev QEMU_SUITE=bookworm-backports ;;
    trixie) readonly CLANG_RUNTIME=libclang-rt-19-dev QEMU_SUITE= ;;
    *) echo "setup-debian: this is '${CODENAME:-unknown}'; deskflip builds on Debian 12 (bookworm) or 13 (trixie)" >&2
       exit 1 ;;
esac

packages=(
    # build
    cmake ninja-build g++ git file
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
    # the release zips' checks
    unzip
    # Windows programs and their tests; wine32 is what runs the 32-bit build
    wine wine32:i386 wine64 libwine:i386
    # display, input and screenshots for the Wine runs
    xvfb xauth xdotool x11-utils imagemagick
    # X extensions Wine's 64-bit display driver uses (only recommended by libwine)
    libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxfixes3
    # the program's Chinese texts: a CJK font and a locale whose code page is 936
    fonts-wqy-microhei fontconfig locales
    # Wine's own Marlett, which draws the buttons of window captions
    fonts-wine
    # unit tests (the MinGW builds compile GoogleTest from /usr/src/googletest) and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    # the plot of the pool's timings (tools/plot-pool-timings.py, standard library only)
    python3
    # fuzzing and sanitizers
    clang "$CLANG_RUNTIME"
    # 32-bit x86 programs of our own: the probe of how this machine runs them, the emulator's fault-frame layer
    # and its check (tools/i386-emulation.sh)
    gcc-multilib
    # the root of the other Debian release, whose Wine the exes are tested under as well (tools/second-wine.sh)
    debootstrap
)
# qemu's user-mode emulator runs Wine's 32-bit loader where the kernel refuses i386 code, and proves that path on
# machines that do not. bookworm's 7.2 breaks Wine (it ignores MAP_FIXED_NOREPLACE and shares one descriptor table
# among threads); bookworm-backports' 10.0 and trixie's own 10.0 mend both, and tools/i386/fault_frames.c the trap
# numbers they still lack.
qemu_packages=(qemu-user)
[[ -n $QEMU_SUITE ]] || packages+=("${qemu_packages[@]}")

missing() {
    local pkg
    for pkg in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
    done
}

dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386

# bookworm-backports, from the same mirror and keyring as the machine's own Debian sources.
if [[ -n $QEMU_SUITE ]] && ! grep -rqs "$QEMU_SUITE" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    mirror=$(debian_mirror)
    cat >/etc/apt/sources.list.d/deskflip-backports.sources <<SOURCES
Types: deb
URIs: $mirror
Suites: $QEMU_SUITE
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    updated=0
fi

# The emulator from QEMU_SUITE, when it comes from another suite than the release's own.
suite_missing() {
    [[ -n $QEMU_SUITE ]] || return 0
    local pkg version
    for pkg in "${qemu_packages[@]}"; do
        version=$(dpkg-query -W -f='${Status} ${Version}' "$pkg" 2>/dev/null)
        [[ $version == "install ok installed"* && $version == *bpo* ]] || echo "$pkg"
    done
}

todo=$(missing)
todo_suite=$(suite_missing)
if [[ -n $todo || -n $todo_suite || ${updated:-1} == 0 ]]; then
    apt-get update
fi
if [[ -n $todo ]]; then
    # shellcheck disable=SC2086 # one package name per word
    apt-get install -y --no-install-recommends $todo
fi
if [[ -n $todo_suite ]]; then
    # shellcheck disable=SC2086 # one package name per word
    apt-get install -y --no-install-recommends -t "$QEMU_SUITE" $todo_suite
fi

# Wine reports code page 936 only under a Chinese locale.
ensure_wine_locale

[[ -x /usr/lib/wine/wine ]] || { echo "setup-debian: the 32-bit Wine loader is missing after install" >&2; exit 1; }
echo "setup-debian: all packages present"

# How this machine runs 32-bit x86 code. Where the kernel refuses it, route it through the emulator now; the
# harness registers it again after a restart (binfmt_misc entries do not survive one).
i386_tool=$TOOLS/i386-emulation.sh
"$i386_tool" build
if [[ $("$i386_tool" mode) == native ]]; then
    echo "setup-debian: this machine runs i386 code natively (the tests also run it emulated, once)"
else
    "$i386_tool" register
    echo "setup-debian: this machine refuses i386 code; it runs under qemu $(qemu-i386 --version | head -n1 | awk '{print $3}')"
fi
