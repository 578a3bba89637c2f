#!/usr/bin/env bash
# Writes a folder of files with compressed copies beside them, good and bad, serves it with
# nginx (tools/nginx/serve_release.sh: gzip_static on), runs a command, stops nginx and removes
# the folder. The command gets INSTALLER_TEST_NGINX (HOST:PORT) and INSTALLER_TEST_SERVED (the
# folder, a Linux path, for test servers to serve as well); the folder is served under
# /zentrix/update.
#
#   compressed_fetch_test.sh <work folder> -- <command...>
set -euo pipefail
work=$1
shift
[ "${1:-}" = "--" ] && shift
root=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$work"
mkdir -p "$work/served"
# Each file is text that gzip shrinks well; the large one is 300 MiB of a repeating pattern.
python3 - "$work/served" <<'PY'
import gzip, os, sys
folder = sys.argv[1]
def text(name):
    return b"".join(b"%s,%06d,%.2f\r\n" % (name.encode(), i, i * 1.25) for i in range(20000))
def write(name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
for name in ["copy.csv", "plain.csv", "corrupt.csv", "other.csv", "cut.csv"]:
    write(name, text(name))
write("copy.csv.gz", gzip.compress(text("copy.csv"), mtime=0))
corrupt = bytearray(gzip.compress(text("corrupt.csv"), mtime=0))
corrupt[len(corrupt) // 2] ^= 0xFF
write("corrupt.csv.gz", bytes(corrupt))
write("other.csv.gz", gzip.compress(text("plain.csv"), mtime=0))
whole = gzip.compress(text("cut.csv"), mtime=0)
write("cut.csv.gz", whole[:len(whole) // 2])
pattern = bytes(range(251)) * 4096
size = 300 << 20
with open(os.path.join(folder, "large.bin"), "wb") as plain, \
        gzip.GzipFile(os.path.join(folder, "large.bin.gz"), "wb", compresslevel=6, mtime=0) as packed:
    left = size
    while left:
        piece = pattern[:min(left, len(pattern))]
        plain.write(piece)
        packed.write(piece)
        left -= len(piece)
PY

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.3", 0)); print(s.getsockname()[1])')
export INSTALLER_TEST_NGINX=127.0.0.3:$port
export INSTALLER_TEST_SERVED=$work/served
cleanup() {
  bash "$root/tools/nginx/serve_release.sh" stop "$work/nginx"
  rm -rf "$work/served"
}
trap cleanup EXIT
bash "$root/tools/nginx/serve_release.sh" start "$work/nginx" "$work/served" "$INSTALLER_TEST_NGINX" >/dev/null
"$@"
