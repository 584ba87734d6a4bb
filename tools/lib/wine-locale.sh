# shellcheck shell=bash
# The locale Wine runs the program in, and making it where it is missing: on this machine (tools/setup-debian.sh,
# tools/wine-harness.sh) or in a root of its own (tools/second-wine.sh). zh_CN.UTF-8 makes GetACP() 936, so the
# program's GBK texts are what Wine expects.

readonly WINE_LOCALE=zh_CN.UTF-8

# ensure_wine_locale [ROOT] : generates WINE_LOCALE on this machine, or in the root ROOT, unless it is there.
# Needs root, or sudo.
# shellcheck disable=SC2120 # ROOT is optional
ensure_wine_locale() {
    local root=${1:-}
    local -a in_root=() as_root=()
    [[ -z $root ]] || in_root=(chroot "$root")
    [[ $EUID -eq 0 ]] || as_root=(sudo)
    wine_locale_present "${in_root[@]}" && return
    echo "generating locale $WINE_LOCALE${root:+ in $root}" >&2
    local gen=$root/etc/locale.gen
    if grep -qE "^#\s*$WINE_LOCALE UTF-8" "$gen" 2>/dev/null; then
        "${as_root[@]}" sed -i -E "s/^#\s*($WINE_LOCALE UTF-8)/\1/" "$gen"
    else
        echo "$WINE_LOCALE UTF-8" | "${as_root[@]}" tee -a "$gen" >/dev/null
    fi
    "${as_root[@]}" "${in_root[@]}" locale-gen >&2
    wine_locale_present "${in_root[@]}" || { echo "locale $WINE_LOCALE is still missing after locale-gen" >&2; return 1; }
}

# wine_locale_present [PREFIX-COMMAND...] : whether `locale -a` (run under the prefix command) lists WINE_LOCALE.
wine_locale_present() { "$@" locale -a 2>/dev/null | grep -qix 'zh_CN\.utf8'; }
