# shellcheck shell=bash
# Reading a Windows program's PE headers (tools/check-exe.sh, tools/wine-harness.sh).

# pe_field EXE TYPE OFFSET SIZE : one field of the file, as od prints it with TYPE (u4, x2, ...), without spaces.
pe_field() { od -An -t "$2" -j "$3" -N "$4" "$1" | tr -d ' '; }

# pe_offset EXE : where the PE signature stands (e_lfanew).
pe_offset() { pe_field "$1" u4 60 4; }

# pe_magic EXE : the optional header's magic: 010b for PE32 (32-bit), 020b for PE32+ (64-bit).
pe_magic() { pe_field "$1" x2 $(($(pe_offset "$1") + 24)) 2; }
