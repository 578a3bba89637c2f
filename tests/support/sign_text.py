#!/usr/bin/env python3
"""Signs any file the way the publisher signs release.txt (ECDSA P-256 over its SHA-256, written
as the 64 raw bytes r || s), so a test can serve text the publisher would never write with a
signature that verifies. The openssl command does the signing; this only reshapes its DER answer.

  sign_text.py <private key PEM> <file to sign> <signature file to write>
"""

import subprocess
import sys


def der_length(data, at):
    first = data[at]
    if first < 0x80:
        return first, at + 1
    count = first & 0x7F
    return int.from_bytes(data[at + 1:at + 1 + count], "big"), at + 1 + count


def der_integer(data, at):
    if data[at] != 0x02:
        raise ValueError("not a DER INTEGER")
    length, start = der_length(data, at + 1)
    return int.from_bytes(data[start:start + length], "big"), start + length


def main():
    key, text, signature = sys.argv[1:4]
    der = subprocess.run(["openssl", "dgst", "-sha256", "-sign", key, text], check=True,
                         stdout=subprocess.PIPE).stdout
    if der[0] != 0x30:
        raise ValueError("not a DER SEQUENCE")
    _, at = der_length(der, 1)
    r, at = der_integer(der, at)
    s, _ = der_integer(der, at)
    with open(signature, "wb") as f:
        f.write(r.to_bytes(32, "big") + s.to_bytes(32, "big"))


if __name__ == "__main__":
    sys.exit(main())
