#!/usr/bin/env python3
"""Writes the release zip so that its bytes depend only on what it holds and on one date.

    deskflip_zip.py OUTPUT DIR...

Every file below each DIR becomes an entry named by its path below that DIR, the entries in the case-blind order of
their names. Each entry carries the time SOURCE_DATE_EPOCH (without it, the newest time of the files): as its DOS
time, written in UTC, and to the second in an extended-timestamp field. An entry's mode is 0755 when its file is
executable, else 0644. Who builds the zip, with which umask, in which folder or time zone, does not enter it.
"""

import os
import struct
import sys
import time
import zipfile

DOS_EPOCH = 315532800  # 1980-01-01 UTC, the earliest time a zip entry can carry
EXTENDED_TIMESTAMP = 0x5455  # "UT": flags (bit 0: modification time follows), then the time in seconds


def files_below(roots):
    entries = {}
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                entry = os.path.relpath(path, root).replace(os.sep, "/")
                if entry in entries:
                    sys.exit(f"deskflip_zip: {entry} is in two of the folders")
                entries[entry] = path
    return sorted(entries.items(), key=lambda item: (item[0].casefold(), item[0]))


def entry_time(files):
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return max(int(os.stat(path).st_mtime) for _, path in files)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: deskflip_zip.py OUTPUT DIR...")
    output, roots = sys.argv[1], sys.argv[2:]
    files = files_below(roots)
    if not files:
        sys.exit("deskflip_zip: no files to pack")
    seconds = max(entry_time(files), DOS_EPOCH)
    partial = output + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for entry, path in files:
            info = zipfile.ZipInfo(entry, time.gmtime(seconds)[:6])
            info.create_system = 3  # Unix, so that the mode below is read
            mode = 0o755 if os.stat(path).st_mode & 0o111 else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            info.extra = struct.pack("<HHBl", EXTENDED_TIMESTAMP, 5, 1, seconds)
            with open(path, "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    os.replace(partial, output)


if __name__ == "__main__":
    main()
