#!/usr/bin/env bash
# Checks a built deskflip.exe: the machine it is for, and that it needs no DLL beyond Windows' own.
#   check-exe.sh OBJDUMP EXE i686|x86_64
set -euo pipefail
objdump=$1 exe=$2 arch=$3

# The PE header itself, not file(1)'s wording of it, which changes between its versions.
case $arch in
    i686) want='PE32 GUI 014c' ;;     # IMAGE_FILE_MACHINE_I386
    x86_64) want='PE32+ GUI 8664' ;;  # IMAGE_FILE_MACHINE_AMD64
    *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac
field() { od -An -t "$1" -j "$2" -N "$3" "$exe" | tr -d ' '; }   # field TYPE OFFSET SIZE
pe=$(field u4 60 4)   # e_lfanew: where the PE signature stands
kind=unknown
if [[ $(field x4 "$pe" 4) == 00004550 ]]; then   # "PE\0\0"
    case $(field x2 $((pe + 24)) 2) in 010b) kind=PE32 ;; 020b) kind=PE32+ ;; *) kind='PE?' ;; esac
    case $(field u2 $((pe + 24 + 68)) 2) in 2) kind+=' GUI' ;; 3) kind+=' console' ;; *) kind+=' other' ;; esac
    kind+=" $(field x2 $((pe + 4)) 2)"
fi
if [[ $kind != "$want" ]]; then
    echo "FAIL: $exe is '$kind', expected '$want'"
    exit 1
fi

# DLLs every Windows installation ships in its system folder.
system_dlls='^(kernel32|user32|gdi32|shell32|comctl32|advapi32|msvcrt|ole32|oleaut32|ntdll|ws2_32|version|uxtheme)\.dll$'
status=0
while read -r dll; do
    if [[ ${dll,,} =~ $system_dlls ]]; then
        echo "imports $dll"
    else
        echo "FAIL: imports $dll, which is not part of Windows"
        status=1
    fi
done < <("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')

echo "$kind, $(stat -c %s "$exe") bytes"
exit $status
