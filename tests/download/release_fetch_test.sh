#!/usr/bin/env bash
# Publishes the sample product with publish.exe, serves it with nginx and runs a command (the
# Windows test program, through tools/wine/run.sh) against it; stops nginx afterwards.
#
#   release_fetch_test.sh <publish.exe> <product folder> <work folder> -- <command...>
#
# nginx listens on the secondary address only; the primary address has a port held where nothing
# listens, so the fetch has to fall back. The command gets INSTALLER_TEST_RELEASE_PRIMARY,
# _SECONDARY (HOST:PORT), _FOLDER, _VERSION and _FILES (the number of product files).
set -euo pipefail
publish=$1 product=$2 work=$3
shift 3
[ "${1:-}" = "--" ] && shift
root=$(cd "$(dirname "$0")/../.." && pwd)

source "$root/tools/wine/env.sh"
installer_wine_env "${INSTALLER_BINARY_DIR:?set by ctest}"

# The port nginx will listen on.
free_port() {
  python3 -c 'import socket, sys; s = socket.socket(); s.bind((sys.argv[1], 0)); print(s.getsockname()[1])' "$1"
}

rm -rf "$work"
mkdir -p "$work"
"$root/tools/wine/run.sh" "$publish" "$(winepath -w "$product")" "$(winepath -w "$work/release")" \
  --folder r1 --version 1.2.3
# publish.exe under Wine leaves UTF-8 names on the Linux disk; nginx needs the GBK bytes.
python3 "$root/tools/publish/to_linux_names.py" "$work/release"

# Held, not listened on, until this script ends (its standard input then closes).
coproc HELD { python3 "$root/tests/support/hold_port.py" 127.0.0.1; }
read -r held_port <&"${HELD[0]}"
export INSTALLER_TEST_RELEASE_PRIMARY=127.0.0.1:$held_port
export INSTALLER_TEST_RELEASE_SECONDARY=127.0.0.2:$(free_port 127.0.0.2)
export INSTALLER_TEST_RELEASE_FOLDER=r1
export INSTALLER_TEST_RELEASE_VERSION=1.2.3
INSTALLER_TEST_RELEASE_FILES=$(find "$product" -type f | wc -l)
export INSTALLER_TEST_RELEASE_FILES

trap 'bash "$root/tools/nginx/serve_release.sh" stop "$work/nginx"' EXIT
bash "$root/tools/nginx/serve_release.sh" start "$work/nginx" "$work/release" "$INSTALLER_TEST_RELEASE_SECONDARY"
"$@"
