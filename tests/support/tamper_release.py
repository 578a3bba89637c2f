#!/usr/bin/env python3
"""Tampers with one file of a published release folder the way an attacker who controls a mirror
would: the file gets other bytes of the same size (each byte XOR 0x20) and its md5.txt line the
matching MD5, so the release stays consistent for an installer that checks MD5 only. release.txt
and release.sig are left as they are.

  tamper_release.py <release folder> <file name in it, e.g. main.exe>
"""

import hashlib
import sys


def main():
    folder, name = sys.argv[1], sys.argv[2]
    path = folder + "/" + name
    with open(path, "rb") as f:
        forged = bytes(b ^ 0x20 for b in f.read())
    with open(path, "wb") as f:
        f.write(forged)
    # md5.txt shows the four MD5 state words, each most significant digit first.
    digest = hashlib.md5(forged).digest()
    words = "".join("%08x" % int.from_bytes(digest[i:i + 4], "little") for i in range(0, 16, 4))
    with open(folder + "/md5.txt", "rb") as f:
        lines = f.read().split(b"\r\n")
    listed = b"\\" + name.replace("/", "\\").encode()
    lines = [words.encode() + line[32:] if line.endswith(b"\t" + listed) else line for line in lines]
    with open(folder + "/md5.txt", "wb") as f:
        f.write(b"\r\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
