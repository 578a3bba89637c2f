#!/usr/bin/env bash
# Publishes the sample product with the keyed test installer's key, one release folder per row of
# the signature table, then runs a command. The command gets INSTALLER_TEST_SIGNED_INSTALL, the
# work folder as a Windows path. served/ is the download hosts' tree: the rows' folders and, for
# each, update-<row>.ini, the update.ini the publisher wrote for it; the test puts one in place
# as update.ini to choose the row served.
#
#   valid          signed, serial 200
#   changed-byte   as valid, with release.txt's serial changed by one byte (a higher one)
#   replaced-file  as valid, with main.exe and its md5.txt line replaced (MD5 consistent)
#   no-signature   as valid, without release.sig
#   older          signed, serial 100
#
#   signed_install_fixture.sh <native publish> <key> <product folder> <work folder> -- <command...>
set -euo pipefail
publish=$1 key=$2 product=$3 work=$4
shift 4
[ "${1:-}" = "--" ] && shift
root=$(cd "$(dirname "$0")/../.." && pwd)

source "$root/tools/wine/env.sh"
installer_wine_env "${INSTALLER_BINARY_DIR:?set by ctest}"

rm -rf "$work"
served=$work/served
mkdir -p "$served"
sign() {
  "$publish" "$product" "$served" --folder "$1" --version 1.0.0 --no-compress --sign-key "$key" --serial "$2" >/dev/null
  mv "$served/update.ini" "$served/update-$1.ini"
}
for row in valid changed-byte replaced-file no-signature; do sign "$row" 200; done
sign older 100
sed -i 's/^Serial\t200\r$/Serial\t900\r/' "$served/changed-byte/release.txt"
grep -q $'^Serial\t900\r$' "$served/changed-byte/release.txt"
python3 "$root/tests/support/tamper_release.py" "$served/replaced-file" main.exe
rm "$served/no-signature/release.sig"

INSTALLER_TEST_SIGNED_INSTALL=$(winepath -w "$work")
export INSTALLER_TEST_SIGNED_INSTALL
exec "$@"
