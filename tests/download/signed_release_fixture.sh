#!/usr/bin/env bash
# Makes two signing keys with the native publisher and publishes a small product signed with the
# first, then runs a command. The command gets INSTALLER_TEST_SIGNED, the work folder as a Windows
# path, holding key-a.hex and key-b.hex (the public keys) and release/r1/ (release.txt and
# release.sig among the files). Keys are made fresh each run; none is kept in the repository.
#
# served/<case>/ holds one release tree per case of the signature table, each as a download
# server's base (update.ini and r1/): valid (key A, serial 100), by-key-b (key B, serial 100),
# older (key A, serial 50), other-product (key A, serial 100, signed for product 4002), unsigned,
# changed-byte (one byte of release.txt's serial changed, a byte nothing but the signature looks
# at), no-signature (release.sig missing), replaced-file (main.exe and its md5.txt line replaced
# by another file of the same size, MD5 consistent, release.txt and its signature as they were)
# and malformed (a release.txt the parser refuses, validly signed with key A). product/ holds the
# genuine files.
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

served=$work/served
mkdir -p "$served"
sign() { "$publish" "$work/product" "$served/$1" --folder r1 --version 1.0 "${@:2}" >/dev/null; }
sign valid --sign-key "$work/key-a.pem" --serial 100
sign by-key-b --sign-key "$work/key-b.pem" --serial 100
sign older --sign-key "$work/key-a.pem" --serial 50
sign other-product --sign-key "$work/key-a.pem" --serial 100 --product 4002
sign unsigned
for case in changed-byte no-signature replaced-file malformed; do cp -r "$served/valid" "$served/$case"; done
sed -i 's/^Serial\t100\r$/Serial\t900\r/' "$served/changed-byte/r1/release.txt"
grep -q $'^Serial\t900\r$' "$served/changed-byte/r1/release.txt"
sed -i 's/^Serial\t100\r$/Serial\t0100\r/' "$served/malformed/r1/release.txt"
grep -q $'^Serial\t0100\r$' "$served/malformed/r1/release.txt"
python3 "$root/tests/support/sign_text.py" "$work/key-a.pem" "$served/malformed/r1/release.txt" \
  "$served/malformed/r1/release.sig"
rm "$served/no-signature/r1/release.sig"
python3 "$root/tests/support/tamper_release.py" "$served/replaced-file/r1" main.exe

INSTALLER_TEST_SIGNED=$(winepath -w "$work")
export INSTALLER_TEST_SIGNED
exec "$@"
