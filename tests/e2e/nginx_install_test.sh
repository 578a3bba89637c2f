#!/usr/bin/env bash
# Serves the sample release with nginx (tools/nginx/serve_release.sh: gzip_static on) on the
# build's two download hosts, runs the test command, stops nginx, and then checks nginx's access
# logs: every product file was sent once as a whole answer, as its compressed copy where the
# release has one (the copy's size in bytes) and as itself where it has none, and at least one
# copy was sent.
#
#   nginx_install_test.sh <release root> <state dir> <primary> <secondary> -- <test command>...
set -euo pipefail
release=$1 state=$2 primary=$3 secondary=$4
shift 4
[ "${1:-}" = "--" ] && shift
here=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$state"
mkdir -p "$state"
stop() {
  for host in primary secondary; do
    [ -d "$state/nginx-$host" ] && bash "$here/tools/nginx/serve_release.sh" stop "$state/nginx-$host"
  done
  return 0
}
trap stop EXIT
bash "$here/tools/nginx/serve_release.sh" start "$state/nginx-primary" "$release" "$primary" >/dev/null
bash "$here/tools/nginx/serve_release.sh" start "$state/nginx-secondary" "$release" "$secondary" >/dev/null

status=0
"$@" || status=$?
stop
trap - EXIT
[ $status -eq 0 ] || exit $status

python3 - "$release" "$state"/nginx-*/access.log <<'PY'
import os, re, sys, urllib.parse

root, logs = sys.argv[1], sys.argv[2:]
folder = next(l.strip()[7:] for l in open(os.path.join(root, "update.ini"), encoding="latin-1")
              if l.startswith("Folder="))
files = {}
for line in open(os.path.join(root, folder, "md5.txt"), "rb").read().split(b"\r\n"):
    fields = line.split(b"\t")
    if len(fields) == 3:
        # GBK list path with backslashes: a trail byte may be 0x5C, so walk it character by character.
        path, out, i = fields[2], bytearray(), 0
        while i < len(path):
            if path[i] >= 0x81 and i + 1 < len(path):
                out += path[i:i + 2]
                i += 2
            else:
                out.append(ord("/") if path[i] == 0x5C else path[i])
                i += 1
        name = bytes(out).lstrip(b"/")
        copy = os.path.join(os.fsencode(root), os.fsencode(folder), name + b".gz")
        files[name] = (int(fields[1], 16), os.path.getsize(copy) if os.path.isfile(copy) else None)

line_pattern = re.compile(r'^\S+ \[[^\]]*\] "GET (\S+)[^"]*" (\d+) (\d+) ')
sent = {}
for log in logs:
    for line in open(log, encoding="latin-1"):
        match = line_pattern.match(line)
        if not match:
            continue
        raw = re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), match.group(1).encode("latin-1"))
        path = urllib.parse.unquote_to_bytes(raw.split(b"?")[0])
        prefix = ("/zentrix/update/%s/" % folder).encode()
        if path.startswith(prefix) and path[len(prefix):] in files and match.group(2) == "200":
            sent.setdefault(path[len(prefix):], []).append(int(match.group(3)))

problems, wire, total, copies = [], 0, 0, 0
for name, (size, copy) in sorted(files.items()):
    if size == 0:
        continue
    expected = copy if copy is not None else size
    got = sent.get(name, [])
    if got != [expected]:
        problems.append("%r: nginx sent %s bytes, expected one answer of %d (%s)"
                        % (name, got, expected, "its compressed copy" if copy is not None else "the file itself"))
    wire += sum(got)
    total += size
    copies += copy is not None
if copies == 0:
    problems.append("the release has no compressed copy: nothing was tested")
for problem in problems:
    print("nginx_install_test: " + problem, file=sys.stderr)
print("nginx_install_test: %d files, %d of them sent compressed: %d bytes on the wire for %d bytes of files"
      % (len(files), copies, wire, total))
sys.exit(1 if problems else 0)
PY
