#!/usr/bin/env python3
"""Readies a release tree written on Windows (or by publish.exe under Wine) for a Linux static
server such as nginx.

  to_linux_names.py <release root>

The installer asks for product files by their GBK names, and a Linux server maps request bytes
to file names byte for byte. publish.exe keeps names as Windows stores them (Unicode; UTF-8 on a
Linux disk under Wine), so this renames every file and folder that a release's md5.txt lists to
the GBK bytes the list gives for it. The native `publish` writes GBK names itself and needs no
such step.

The list decides, not the bytes of a name: many GBK names are also valid UTF-8, so a name
cannot tell which of the two it is. A name already in its GBK form is left alone, so a second
run changes nothing.
"""

import os
import sys


def listed_parts(line):
    """The parts of a list line's path as GBK bytes, or None for a line without a path."""
    path = line.split(b"\t")[-1].strip()
    if not path.startswith(b"\\"):
        return None
    try:
        # Decoding first keeps a 0x5C trail byte inside its character.
        text = path.decode("gbk")
    except UnicodeDecodeError:
        return None
    parts = text[1:].replace("/", "\\").split("\\")
    return [part.encode("gbk") for part in parts] if all(parts) else None


def rename_listed(release_folder, parts):
    """Gives each part of one listed path its GBK name; returns how many it renamed."""
    renamed = 0
    current = release_folder
    for gbk in parts:
        target = os.path.join(current, gbk)
        utf8 = os.path.join(current, gbk.decode("gbk").encode("utf-8"))
        if not os.path.lexists(target) and os.path.lexists(utf8):
            os.rename(utf8, target)
            renamed += 1
        current = target
    return renamed


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n\n")[1].strip())
    root = os.fsencode(sys.argv[1])
    renamed = 0
    for name in sorted(os.listdir(root)):
        listing = os.path.join(root, name, b"md5.txt")
        if not os.path.isfile(listing):
            continue
        with open(listing, "rb") as lines:
            text = lines.read().split(b"\0")[0]
        for line in text.split(b"\r\n"):
            parts = listed_parts(line)
            if parts:
                renamed += rename_listed(os.path.join(root, name), parts)
    print("renamed %d names to GBK" % renamed)


if __name__ == "__main__":
    main()
