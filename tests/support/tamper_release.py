#!/usr/bin/env python3
"""Tampers with one file of a published release folder the way an attacker who controls a mirror
would: the file gets other bytes of the same size (each byte XOR 0x20) and its md5.txt line the
matching MD5, so the release stays consistent for an installer that checks MD5 only. Compressed
copies the publisher wrote beside them (<file>.gz, md5.txt.gz) are made anew from the changed
bytes, so a server that sends copies sends the tampered file too. release.txt and release.sig are
left as they are.

  tamper_release.py <release folder> <file name in it, e.g. main.exe>
"""

import gzip
import hashlib
import os
import sys


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    if os.path.exists(path + ".gz"):
        with open(path + ".gz", "wb") as f:
            f.write(gzip.compress(data, mtime=0))


def main():
    folder, name = sys.argv[1], sys.argv[2]
    path = folder + "/" + name
    with open(path, "rb") as f:
        forged = bytes(b ^ 0x20 for b in f.read())
    write(path, forged)
    # md5.txt shows the four MD5 state words, each most significant digit first.
    digest = hashlib.md5(forged).digest()
    words = "".join("%08x" % int.from_bytes(digest[i:i + 4], "little") for i in range(0, 16, 4))
    with open(folder + "/md5.txt", "rb") as f:
        lines = f.read().split(b"\r\n")
    listed = b"\\" + name.replace("/", "\\").encode()
    lines = [words.encode() + line[32:] if line.endswith(b"\t" + listed) else line for line in lines]
    write(folder + "/md5.txt", b"\r\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
