#!/usr/bin/env python3
"""Runs a command with test servers (test_server.py) listening around it, and stops them after.

  with_servers.py --server NAME=HOST:PORT [--server ...] [--root DIR] [--base PATH]
                  [--log-dir DIR] [--no-gzip] -- COMMAND [ARG...]

Each server serves --root under --base (see test_server.py); with --no-gzip they ignore
Accept-Encoding and never send a compressed copy. PORT 0 picks a free port, so runs
in parallel never collide. The command gets, for each server, the environment variables
  INSTALLER_TEST_<NAME>       its address, "HOST:PORT"
  INSTALLER_TEST_<NAME>_LOG   its JSON-lines request log (a Linux path)
with NAME in upper case. The exit status is the command's. ctest uses this to run the Windows
test programs that need HTTP servers (the command is then tools/wine/run.sh <program>).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
START_TIMEOUT_SECONDS = 15


def parse_server(text):
    name, _, address = text.partition("=")
    host, _, port = address.rpartition(":")
    if not name or not host or not port.isdigit():
        raise argparse.ArgumentTypeError("expected NAME=HOST:PORT, got %r" % text)
    return name, host, int(port)


def start_server(name, host, port, args, log_dir):
    ready = os.path.join(log_dir, name + ".address")
    log = os.path.join(log_dir, name + ".requests.jsonl")
    for path in (ready, log):
        if os.path.exists(path):
            os.remove(path)
    command = [sys.executable, os.path.join(HERE, "test_server.py"), "--host", host, "--port", str(port),
               "--base", args.base, "--log", log, "--ready-file", ready, "--exit-with-parent"]
    if args.root:
        command += ["--root", args.root]
    if args.no_gzip:
        command.append("--no-gzip")
    with open(os.path.join(log_dir, name + ".stderr"), "w") as errors:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
    deadline = time.monotonic() + START_TIMEOUT_SECONDS
    while not os.path.exists(ready):
        if process.poll() is not None or time.monotonic() > deadline:
            stop_server(process)
            raise RuntimeError("test server %s did not start; see %s" % (name, errors.name))
        time.sleep(0.05)
    with open(ready) as f:
        return process, f.read().strip(), log


def stop_server(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", action="append", type=parse_server, default=[], required=True)
    parser.add_argument("--root")
    parser.add_argument("--base", default="/")
    parser.add_argument("--log-dir")
    parser.add_argument("--no-gzip", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given after --")

    log_dir = args.log_dir or tempfile.mkdtemp(prefix="test-servers-")
    os.makedirs(log_dir, exist_ok=True)
    environment = dict(os.environ)
    servers = []
    try:
        for name, host, port in args.server:
            process, address, log = start_server(name, host, port, args, log_dir)
            servers.append(process)
            environment["INSTALLER_TEST_" + name.upper()] = address
            environment["INSTALLER_TEST_" + name.upper() + "_LOG"] = log
        return subprocess.call(command, env=environment)
    finally:
        for process in servers:
            stop_server(process)


if __name__ == "__main__":
    sys.exit(main())
