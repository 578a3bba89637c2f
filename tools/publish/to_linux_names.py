#!/usr/bin/env python3
"""Readies a release tree written on Windows (or by publish.exe under Wine) for a Linux static
server such as nginx.

  to_linux_names.py <release root>

The installer asks for product files by their GBK names, and a Linux server maps request bytes
to file names byte for byte. publish.exe keeps names as Windows stores them (Unicode; UTF-8 on a
Linux disk under Wine), so this renames every non-ASCII UTF-8 name in the tree to its GBK bytes.
The native `publish` writes GBK names itself and needs no such step. Names that are not valid
UTF-8 are left as they are.
"""

import os
import sys


def gbk_name(name):
    try:
        return name.decode("utf-8").encode("gbk")
    except (UnicodeDecodeError, UnicodeEncodeError):
        return name


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n\n")[1].strip())
    root = os.fsencode(sys.argv[1])
    renamed = 0
    for folder, folders, files in os.walk(root, topdown=False):
        for name in folders + files:
            if name.isascii():
                continue
            target = gbk_name(name)
            if target != name:
                os.rename(os.path.join(folder, name), os.path.join(folder, target))
                renamed += 1
    print("renamed %d names to GBK" % renamed)


if __name__ == "__main__":
    main()
