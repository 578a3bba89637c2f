#!/usr/bin/env python3
"""Holds a loopback port where nothing listens, for as long as its standard input stays open:
binds a free port of the address without listening on it, prints the port and waits. A
connection to it is refused, and no other program can take the port meanwhile (a port found by
binding and closing could be taken by a parallel test's server and then answer).

  hold_port.py <address>    e.g. from bash: coproc HELD { python3 hold_port.py 127.0.0.1; }
"""

import socket
import sys


def main():
    held = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    held.bind((sys.argv[1], 0))
    print(held.getsockname()[1], flush=True)
    sys.stdin.read()  # until the caller ends
    held.close()


if __name__ == "__main__":
    sys.exit(main())
