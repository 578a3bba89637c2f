#!/usr/bin/env bash
# Publishes two releases of a small product with the native publisher, the second with patches
# from the first, and runs a command. The command gets INSTALLER_TEST_PATCHES, the work folder as
# a Windows path, holding product-1/ and product-2/ (the two products' files), key.hex (the
# public key of the signed trees) and served/<case>/, one release tree per case, each a download
# server's base (update.ini naming r2, r1/ and r2/):
#   patched        r2 with patches from r1 (main.exe rebuilt in a few places, quotes with rows
#                  added at their end; capital.ini unchanged; new.txt only in r2)
#   signed         the same, signed (release.txt names patches.txt)
#   corrupt-patch  patched, with main.exe's patch changed in its middle (and no compressed copy)
#
#   patch_update_fixture.sh <native publish> <work folder> -- <command...>
set -euo pipefail
publish=$1 work=$2
shift 2
[ "${1:-}" = "--" ] && shift
root=$(cd "$(dirname "$0")/../.." && pwd)

source "$root/tools/wine/env.sh"
installer_wine_env "${INSTALLER_BINARY_DIR:?set by ctest}"

rm -rf "$work"
mkdir -p "$work"
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
r = random.Random(25)
program = bytes(r.getrandbits(8) for _ in range(300000))
rebuilt = bytearray(program)
for at in (20000, 150000, 280000):
    rebuilt[at:at + 64] = bytes(r.getrandbits(8) for _ in range(64))
def rows(n):
    q = random.Random(7)
    return ''.join('2025-%02d-%02d,%d.%02d,%d\r\n' % (1 + i // 28 % 12, 1 + i % 28, q.randint(5, 50), q.randint(0, 99),
                   q.randint(1000, 99999)) for i in range(n)).encode()
products = {
    'product-1': {'main.exe': program, 'data/quotes.csv': rows(5000), 'capital.ini': b'[Soft]\r\nFullName=Brenlo\r\n'},
    'product-2': {'main.exe': bytes(rebuilt), 'data/quotes.csv': rows(5100), 'capital.ini': b'[Soft]\r\nFullName=Brenlo\r\n',
                  'new.txt': b'only in the second release\r\n'},
}
for product, files in products.items():
    for name, content in files.items():
        path = os.path.join(work, product, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, 'wb').write(content)
PY
"$publish" keygen "$work/key.pem" >"$work/key.hex"
both() {
  local tree=$work/served/$1
  shift
  local first=() second=()
  # Signed releases need serials that grow; the clock's could be the same second twice.
  if [ $# -gt 0 ]; then first=(--serial 1); second=(--serial 2); fi
  "$publish" "$work/product-1" "$tree" --folder r1 --version 1 "$@" "${first[@]}" >/dev/null
  "$publish" "$work/product-2" "$tree" --folder r2 --version 2 --patch-from "$tree/r1" "$@" "${second[@]}" >/dev/null
}
both patched
both signed --sign-key "$work/key.pem"
cp -r "$work/served/patched" "$work/served/corrupt-patch"
python3 - "$work/served/corrupt-patch/r2/patches" <<'PY'
import glob, os, sys
for patch in glob.glob(os.path.join(sys.argv[1], 'main.exe.*.vcdiff')):
    data = bytearray(open(patch, 'rb').read())
    middle = len(data) // 2
    data[middle:middle + 8] = bytes(b ^ 0x5A for b in data[middle:middle + 8])
    open(patch, 'wb').write(data)
    if os.path.exists(patch + '.gz'):
        os.remove(patch + '.gz')
PY

INSTALLER_TEST_PATCHES=$(winepath -w "$work")
export INSTALLER_TEST_PATCHES
exec "$@"
