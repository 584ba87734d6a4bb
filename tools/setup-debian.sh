#!/usr/bin/env bash
# Installs everything the build, the tests under Wine, the end-to-end checks, fuzzing and benchmarks need on
# Debian 12. Safe to run again: already installed packages are left alone.
set -euo pipefail

if [[ $EUID -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup-debian: run as root (sudo is not available)" >&2; exit 1; }
    exec sudo -E bash "$0" "$@"
fi

export DEBIAN_FRONTEND=noninteractive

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
    clang libclang-rt-14-dev
    # 32-bit x86 programs of our own: the probe of how this machine runs them, the emulator's fault-frame layer
    # and its check (tools/i386-emulation.sh)
    gcc-multilib
)
# qemu's user-mode emulator runs Wine's 32-bit loader where the kernel refuses i386 code, and proves that path on
# machines that do not. bookworm's 7.2 breaks Wine (it ignores MAP_FIXED_NOREPLACE and shares one descriptor table
# among threads); bookworm-backports' 10.0 mends both, and tools/i386/fault_frames.c the trap numbers it still lacks.
readonly BACKPORTS=bookworm-backports
backports_packages=(qemu-user)

missing() {
    local pkg
    for pkg in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
    done
}

dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386

# bookworm-backports, from the same mirror and keyring as the machine's own Debian sources.
backports_source=/etc/apt/sources.list.d/deskflip-backports.sources
if ! grep -rqs "$BACKPORTS" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    mirror=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security | head -n1)
    cat >"$backports_source" <<SOURCES
Types: deb
URIs: ${mirror:-http://deb.debian.org/debian}
Suites: $BACKPORTS
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    updated=0
fi

backports_missing() {
    local pkg version
    for pkg in "${backports_packages[@]}"; do
        version=$(dpkg-query -W -f='${Status} ${Version}' "$pkg" 2>/dev/null)
        [[ $version == "install ok installed"* && $version == *bpo* ]] || echo "$pkg"
    done
}

todo=$(missing)
todo_backports=$(backports_missing)
if [[ -n $todo || -n $todo_backports || ${updated:-1} == 0 ]]; then
    apt-get update
fi
if [[ -n $todo ]]; then
    # shellcheck disable=SC2086 # one package name per word
    apt-get install -y --no-install-recommends $todo
fi
if [[ -n $todo_backports ]]; then
    # shellcheck disable=SC2086 # one package name per word
    apt-get install -y --no-install-recommends -t "$BACKPORTS" $todo_backports
fi

# Wine reports code page 936 only under a Chinese locale.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf8'; then
    if grep -qE '^#\s*zh_CN\.UTF-8 UTF-8' /etc/locale.gen; then
        sed -i -E 's/^#\s*(zh_CN\.UTF-8 UTF-8)/\1/' /etc/locale.gen
    else
        echo 'zh_CN.UTF-8 UTF-8' >>/etc/locale.gen
    fi
    locale-gen
fi

[[ -x /usr/lib/wine/wine ]] || { echo "setup-debian: the 32-bit Wine loader is missing after install" >&2; exit 1; }
echo "setup-debian: all packages present"

# How this machine runs 32-bit x86 code. Where the kernel refuses it, route it through the emulator now; the
# harness registers it again after a restart (binfmt_misc entries do not survive one).
i386_tool=$(dirname "${BASH_SOURCE[0]}")/i386-emulation.sh
"$i386_tool" build
if [[ $("$i386_tool" kernel) == native ]]; then
    echo "setup-debian: this machine runs i386 code natively (the tests also run it emulated, once)"
else
    "$i386_tool" register
    echo "setup-debian: this machine refuses i386 code; it runs under qemu $(qemu-i386 --version | head -n1 | awk '{print $3}')"
fi
