#!/usr/bin/env python3
"""to_linux_names.py turns the UTF-8 names publish.exe leaves under Wine into the GBK names the
list gives, and a second run changes nothing, also for GBK names whose bytes are valid UTF-8."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from file_tree import tree  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "publish", "to_linux_names.py")
HEAD = b"98500190b04fd23c7d3f96d6727fe128\t0000000000000003\t"
# The GBK bytes of 鏂囦欢 are the UTF-8 bytes of 文件, which GBK holds too: a name that a guess
# from its bytes would rename again. 脙 (C3 83) is valid UTF-8 as well; 乗 ends in 0x5C.
LISTED = ["\\鏂囦欢\\乗数表.csv", "\\data\\脙", "\\data\\表乗", "\\a b#%.txt", "\\main.exe"]


def gbk_path(listed, parts=None):
    """The first `parts` parts (all by default) of a list path, as a relative path in GBK bytes."""
    return os.path.join(*[part.encode("gbk") for part in listed[1:].split("\\")[:parts]])


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], check=True, capture_output=True).stdout


class ToLinuxNames(unittest.TestCase):
    def test_renames_listed_names_once(self):
        with tempfile.TemporaryDirectory() as temporary:
            root = os.fsencode(temporary)
            release = os.path.join(root, b"r1")
            os.makedirs(release)
            with open(os.path.join(release, b"md5.txt"), "wb") as listing:
                listing.write(b"".join(HEAD + path.encode("gbk") + b"\r\n" for path in LISTED))
            for path in LISTED:
                on_disk = os.path.join(release, *[part.encode("utf-8") for part in path[1:].split("\\")])
                os.makedirs(os.path.dirname(on_disk), exist_ok=True)
                with open(on_disk, "wb") as product_file:
                    product_file.write(path.encode("utf-8"))

            self.assertEqual(run(root), b"renamed 4 names to GBK\n")
            expected = sorted({b"md5.txt"} | {gbk_path(path, n) for path in LISTED
                                               for n in range(1, path.count("\\") + 1)})
            self.assertEqual(tree(release), expected)
            for path in LISTED:
                with open(os.path.join(release, gbk_path(path)), "rb") as f:
                    self.assertEqual(f.read(), path.encode("utf-8"))

            self.assertEqual(run(root), b"renamed 0 names to GBK\n")
            self.assertEqual(tree(release), expected)


if __name__ == "__main__":
    unittest.main()
