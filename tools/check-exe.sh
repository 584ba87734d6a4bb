#!/usr/bin/env bash
# Checks a built deskflip.exe as Windows will see it: the machine it is for; its embedded manifest; the PE flags
# that make Windows place it at a random address and refuse to run its data; and that it imports only Windows'
# known libraries, the ones that Windows never looks for in the program's folder.
#   check-exe.sh OBJDUMP EXE i686|x86_64
# Prints one line per check and FAIL lines for what is wrong; exits non-zero when anything is.
set -euo pipefail
objdump=$1 exe=$2 arch=$3
objcopy=${objdump%objdump}objcopy

status=0
fail() { echo "FAIL: $*"; status=1; }

# The PE header itself, not file(1)'s wording of it, which changes between its versions.
case $arch in
    i686) want='PE32 GUI 014c' flags='DYNAMIC_BASE NX_COMPAT' ;;                   # IMAGE_FILE_MACHINE_I386
    x86_64) want='PE32+ GUI 8664' flags='DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA' ;;  # IMAGE_FILE_MACHINE_AMD64
    *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac
# shellcheck source=tools/lib/pe.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/pe.sh"
field() { pe_field "$exe" "$@"; }   # field TYPE OFFSET SIZE
pe=$(pe_offset "$exe")
kind=unknown
if [[ $(field x4 "$pe" 4) == 00004550 ]]; then   # "PE\0\0"
    case $(pe_magic "$exe") in 010b) kind=PE32 ;; 020b) kind=PE32+ ;; *) kind='PE?' ;; esac
    case $(field u2 $((pe + 24 + 68)) 2) in 2) kind+=' GUI' ;; 3) kind+=' console' ;; *) kind+=' other' ;; esac
    kind+=" $(field x2 $((pe + 4)) 2)"
fi
if [[ $kind != "$want" ]]; then
    echo "FAIL: $exe is '$kind', expected '$want'"
    exit 1
fi
headers=$("$objdump" -p "$exe")

# The manifest, as the resource section holds it.
resources=$(mktemp)
trap 'rm -f "$resources"' EXIT
"$objcopy" -O binary --only-section=.rsrc "$exe" "$resources"
manifest=$(tr -d '\0' <"$resources" | sed -n '/<assembly /,/<\/assembly>/p')
[[ -n $manifest ]] || fail "no manifest in the resources"
# What the manifest must say, each as a pattern and what it means.
manifest_checks=(
    'name="Microsoft.Windows\.Common-Controls" version="6\.0\.0\.0"|the common controls, version 6 (visual styles)'
    'requestedExecutionLevel level="asInvoker"|runs with the user'"'"'s rights, never asks to be elevated'
    '<dpiAwareness[^>]*>PerMonitorV2|per-monitor (v2) DPI awareness'
    '<dpiAware[^>]*>true(/pm)?</dpiAware>|the DPI fallback for older Windows'
    'supportedOS Id="\{35138b9a-5d96-4fbd-8e2d-a2440225f93a\}"|supports Windows 7'
    'supportedOS Id="\{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38\}"|supports Windows 8'
    'supportedOS Id="\{1f676c76-80e1-4239-95bb-83d0f6d0da78\}"|supports Windows 8.1'
    'supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"|supports Windows 10 and 11'
)
# One line per element, whatever the layout of the file.
flat_manifest=$(tr -s ' \n\r\t' ' ' <<<"$manifest")
for check in "${manifest_checks[@]}"; do
    if grep -Eq "${check%%|*}" <<<"$flat_manifest"; then
        echo "manifest: ${check#*|}"
    else
        fail "the manifest does not declare: ${check#*|}"
    fi
done

for flag in $flags; do
    if grep -Eq "^\s+$flag\s*$" <<<"$headers"; then
        echo "DllCharacteristics: $flag"
    else
        fail "DllCharacteristics lacks $flag"
    fi
done

# Windows' known libraries (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs): the loader takes
# them, and their own imports, from the system folder only. Any other library must be loaded by the program after
# it has restricted its search (runtime/library_search_win32.cpp), never imported.
known_dlls='^(kernel32|user32|gdi32|shell32|msvcrt|advapi32|ole32|oleaut32|comdlg32|shlwapi|imm32|ws2_32)\.dll$'
while read -r dll; do
    if [[ ${dll,,} =~ $known_dlls ]]; then
        echo "imports $dll"
    else
        fail "imports $dll, which is not one of Windows' known libraries"
    fi
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")

echo "$kind, $(stat -c %s "$exe") bytes"
exit $status
