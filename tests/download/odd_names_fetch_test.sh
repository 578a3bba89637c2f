#!/usr/bin/env bash
# Publishes a product whose names are hard to carry from list to disk (乗 with its 0x5C trail
# byte inside a name, as a folder and at the end of a name without extension; a blank, "#",
# "%") with the native publisher, serves the release with nginx, and runs a command; stops
# nginx afterwards.
#
#   odd_names_fetch_test.sh <native publish> <work folder> -- <command...>
#
# The release root is <work folder>/release, for the command to serve as well (the test server
# of with_servers.py). The command gets INSTALLER_TEST_NGINX (HOST:PORT) and
# INSTALLER_TEST_PRODUCT (the product folder as a Windows path).
set -euo pipefail
publish=$1 work=$2
shift 2
[ "${1:-}" = "--" ] && shift
root=$(cd "$(dirname "$0")/../.." && pwd)

source "$root/tools/wine/env.sh"
installer_wine_env "${INSTALLER_BINARY_DIR:?set by ctest}"

rm -rf "$work"
mkdir -p "$work/product"
# Each file holds its own name, so a file served under another name shows.
python3 - "$work/product" <<'PY'
import os, sys
for name in ["main.exe", "data/乗数表.csv", "乗/说明.txt", "data/表乗", "read me.txt", "#1.txt", "100%.txt",
             "50%25.txt"]:
    path = os.path.join(sys.argv[1], name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(("content of " + name + "\r\n").encode("utf-8"))
PY
"$publish" "$work/product" "$work/release" --folder r1 --version "1.0 测试版"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.3", 0)); print(s.getsockname()[1])')
export INSTALLER_TEST_NGINX=127.0.0.3:$port
INSTALLER_TEST_PRODUCT=$(winepath -w "$work/product")
export INSTALLER_TEST_PRODUCT

trap 'bash "$root/tools/nginx/serve_release.sh" stop "$work/nginx"' EXIT
bash "$root/tools/nginx/serve_release.sh" start "$work/nginx" "$work/release" "$INSTALLER_TEST_NGINX" >/dev/null
"$@"
