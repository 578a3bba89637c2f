#!/usr/bin/env python3
"""The native publish command as a maker runs it: its exit codes (0 published, 1 refused,
2 a usage error), what it says, and what it leaves in the release root when it refuses, when a
copy fails, after an interrupted run and when update.ini cannot be replaced.

  publish_command_test.py <native publish>
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from file_tree import tree  # noqa: E402

PUBLISH = None


def run(*arguments):
    done = subprocess.run([PUBLISH, *map(str, arguments)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


class PublishCommand(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="publish_command_")
        self.product = os.path.join(self.work.name, "product")
        self.release = os.path.join(self.work.name, "release")
        os.makedirs(os.path.join(self.product, "data"))
        with open(os.path.join(self.product, "main.exe"), "wb") as f:
            f.write(b"MZ stand-in")
        with open(os.path.join(self.product, "data", "quotes.csv"), "wb") as f:
            f.write(b"600000,1.0\r\n")

    def tearDown(self):
        self.work.cleanup()

    def publish(self, *more, folder="r1", version="1.0"):
        return run(self.product, self.release, "--folder", folder, "--version", version, *more)

    def test_usage_errors_exit_two_and_write_nothing(self):
        key = os.path.join(self.work.name, "key.pem")
        p, r = self.product, self.release
        cases = [
            ("no arguments", [], "expected a product folder and a release root"),
            ("one folder only", [p, "--folder", "r1", "--version", "1"], "expected a product folder"),
            ("no --folder", [p, r, "--version", "1"], "--folder and --version are required"),
            ("no --version", [p, r, "--folder", "r1"], "--folder and --version are required"),
            ("an option without its value", [p, r, "--folder", "r1", "--version"], "--version needs a value"),
            ("an unknown option", [p, r, "--folder", "r1", "--version", "1", "--fast"], "unknown option --fast"),
            ("a serial without a key", [p, r, "--folder", "r1", "--version", "1", "--serial", "7"],
             "--serial belongs to a signed release"),
            ("a serial with a leading zero", [p, r, "--folder", "r1", "--version", "1", "--sign-key", key,
                                              "--serial", "07"], "--serial must be a whole number"),
            ("keygen without its file", ["keygen"], "keygen takes one key file"),
        ]
        for name, arguments, said in cases:
            with self.subTest(name):
                code, out, err = run(*arguments)
                self.assertEqual(code, 2, err)
                self.assertIn("publish: " + said, err)
                self.assertIn("usage: publish", err)
                self.assertFalse(os.path.exists(self.release))
                self.assertFalse(os.path.exists(key))

    def test_refusals_exit_one_and_leave_the_release_root_as_it_was(self):
        code, _, err = self.publish()
        self.assertEqual(code, 0, err)
        before = tree(self.release)
        empty = os.path.join(self.work.name, "empty")
        os.makedirs(empty)
        cases = [
            ("a published folder again", ["--folder", "r1"], "the release folder exists already"),
            ("a version in quotation marks", ["--folder", "r2", "--version", '"2.0"'], "--version is enclosed"),
            ("a folder name with a path", ["--folder", "../r2"], "--folder must be a plain name"),
            ("a key file that is missing", ["--folder", "r2", "--sign-key", os.path.join(self.work.name, "no.pem")],
             "--sign-key: "),
        ]
        for name, more, said in cases:
            with self.subTest(name):
                code, _, err = run(self.product, self.release, "--version", "2.0", *more)
                self.assertEqual(code, 1, err)
                self.assertIn("publish: " + said, err)
                self.assertIn("nothing was published.", err)
                self.assertEqual(tree(self.release), before)
        with self.subTest("an empty product folder"):
            code, _, err = run(empty, self.release, "--folder", "r2", "--version", "2.0")
            self.assertEqual(code, 1, err)
            self.assertIn("holds no file", err)
            self.assertEqual(tree(self.release), before)

    def test_a_copy_that_fails_leaves_no_release_folder_and_update_ini_as_it_was(self):
        code, _, err = self.publish()
        self.assertEqual(code, 0, err)
        with open(os.path.join(self.release, "update.ini"), "rb") as f:
            update_ini = f.read()
        # A regular file that its publisher may not read. Root reads any file, so as root the run
        # goes as an unprivileged user, with the work folder and a copy of the command opened to it.
        unreadable = os.path.join(self.product, "data", "unreadable.bin")
        with open(unreadable, "wb") as f:
            f.write(b"not for the publisher")
        os.chmod(unreadable, 0)
        command = [PUBLISH]
        if os.geteuid() == 0:
            for top, folders, files in os.walk(self.work.name):
                os.chmod(top, 0o777)
                for name in files:
                    if os.path.join(top, name) != unreadable:
                        os.chmod(os.path.join(top, name), 0o666)
            command = [os.path.join(self.work.name, "publish")]
            shutil.copy(PUBLISH, command[0])
            os.chmod(command[0], 0o755)
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]
        done = subprocess.run([*command, self.product, self.release, "--folder", "r2", "--version", "2.0"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        code, err = done.returncode, done.stderr.decode("utf-8", "replace")
        self.assertEqual(code, 1, err)
        self.assertIn("unreadable.bin: could not be copied", err)
        self.assertFalse(os.path.exists(os.path.join(self.release, "r2")))
        self.assertFalse(os.path.exists(os.path.join(self.release, ".r2.publishing")))
        with open(os.path.join(self.release, "update.ini"), "rb") as f:
            self.assertEqual(f.read(), update_ini)

    def test_an_interrupted_run_leaves_nothing_in_the_next_release(self):
        stale = os.path.join(self.release, ".r1.publishing")
        os.makedirs(os.path.join(stale, "data"))
        with open(os.path.join(stale, "data", "left-over.bin"), "wb") as f:
            f.write(b"from the run that was interrupted")
        code, _, err = self.publish()
        self.assertEqual(code, 0, err)
        self.assertFalse(os.path.exists(stale))
        self.assertFalse(os.path.exists(os.path.join(self.release, "r1", "data", "left-over.bin")))
        with open(os.path.join(self.release, "r1", "md5.txt"), "rb") as f:
            self.assertNotIn(b"left-over", f.read())

    def test_an_update_ini_that_cannot_be_replaced_is_said_and_the_release_folder_stays(self):
        blocked = os.path.join(self.release, "update.ini")
        os.makedirs(os.path.join(blocked, "in the way"))
        code, _, err = self.publish()
        self.assertEqual(code, 1, err)
        self.assertIn("could not replace " + blocked, err)
        self.assertIn("was written", err)
        self.assertTrue(os.path.isfile(os.path.join(self.release, "r1", "md5.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.release, ".update.ini.publishing")))
        self.assertTrue(os.path.isdir(os.path.join(blocked, "in the way")))


if __name__ == "__main__":
    PUBLISH = sys.argv.pop(1)
    unittest.main()
