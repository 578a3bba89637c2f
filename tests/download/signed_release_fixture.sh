#!/usr/bin/env bash
# Makes two signing keys with the native publisher and publishes a small product signed with the
# first, then runs a command. The command gets INSTALLER_TEST_SIGNED, the work folder as a Windows
# path, holding key-a.hex and key-b.hex (the public keys) and release/r1/ (release.txt and
# release.sig among the files). Keys are made fresh each run; none is kept in the repository.
#
#   signed_release_fixture.sh <native publish> <work folder> -- <command...>
set -euo pipefail
publish=$1 work=$2
shift 2
[ "${1:-}" = "--" ] && shift
root=$(cd "$(dirname "$0")/../.." && pwd)

source "$root/tools/wine/env.sh"
installer_wine_env "${INSTALLER_BINARY_DIR:?set by ctest}"

rm -rf "$work"
mkdir -p "$work/product/data"
printf 'MZ stand-in' >"$work/product/main.exe"
printf '[Soft]\r\nFullName=Brenlo\r\n' >"$work/product/capital.ini"
"$publish" keygen "$work/key-a.pem" >"$work/key-a.hex"
"$publish" keygen "$work/key-b.pem" >"$work/key-b.hex"
"$publish" "$work/product" "$work/release" --folder r1 --version 1.0 --sign-key "$work/key-a.pem" --serial 7 >/dev/null

INSTALLER_TEST_SIGNED=$(winepath -w "$work")
export INSTALLER_TEST_SIGNED
exec "$@"
