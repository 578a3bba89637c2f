#!/usr/bin/env bash
# The project's main command: builds Instal.exe and the sample product, publishes the product,
# serves it with nginx on the build's two download hosts, records every report the statistics and
# analytics hosts receive, and runs Instal.exe under Wine in the demo's own prefix
# (build/demo/wineprefix).
#
#   bash tools/demo.sh [--auto] [--fresh] [--outage | --signed | --update] [--silent] [--rate RATE]
#
# With a display (DISPLAY set) the installer opens there for you to use; once you close it, the
# command reports what is installed and what the servers saw. Without a display, or with --auto,
# a driver program clicks through the installation by itself on a private Xvfb display, saves a
# screenshot of each page in build/demo/screenshots and prints the report. Run again, it
# re-installs over the installation, which downloads nothing.
#   --fresh    removes an earlier installation first (implies --auto)
#   --outage   the primary host stays down for the whole run, and the secondary is cut off for a
#              few seconds in the middle of the download (implies --fresh)
#   --signed   a signed installation over HTTPS (implies --fresh): an installer built in
#              build/demo-signed with the hosts https://localhost:28443 and :28444 and the public
#              key of a signing key made for the demo (build/demo/signing, with a private test
#              root for the hosts' certificates, trusted in the prefix build/demo/signed); a
#              first run is served the signed release with main.exe tampered (its md5.txt line
#              made to match) and refuses it, a second run installs the genuine release
#   --silent   an unattended install instead: Instal.exe /S, no window at all; prints its exit
#              code and its log, then the report
#   --update   an update by patch (implies --silent): installs release r1 of the sample product
#              (with a quote table of 5,000 rows), then publishes r2 (the table 2 % longer,
#              main.exe relinked) with patches from r1 and installs it over r1; prints what the
#              update fetched and the bytes it saved
#   --rate R   nginx's limit per connection: 128k (the default, so that the pages can be
#              watched), or 0 for the full speed of loopback
# Every server the command starts is stopped when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/windows
demo=$root/build/demo
shots=$demo/screenshots
outage_seconds=4

usage() {
  sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

auto= fresh= outage= signed= silent= update= rate=128k
while [ $# -gt 0 ]; do
  case $1 in
    --auto) auto=1 ;;
    --fresh) auto=1 fresh=1 ;;
    --outage) auto=1 fresh=1 outage=1 ;;
    --signed) auto=1 fresh=1 signed=1 ;;
    --silent) auto=1 silent=1 ;;
    --update) auto=1 silent=1 update=1 ;;
    --rate) [ $# -ge 2 ] || usage; rate=$2; shift ;;
    *) usage ;;
  esac
  shift
done
[ -n "${DISPLAY:-}" ] || auto=1

bash tools/setup.sh
served=$build/sample-release
if [ -n "$signed" ]; then
  signing=$demo/signing
  build=$root/build/demo-signed
  demo=$demo/signed
  shots=$demo/screenshots
  served=$demo/release
  cmake --preset publisher >/dev/null
  cmake --build --preset publisher >/dev/null
  publish=$root/build/publisher/bin/publish
  mkdir -p "$signing"
  # Made once and kept with the demo's build, never in the source tree.
  [ -s "$signing/release.key" ] || "$publish" keygen "$signing/release.key" >/dev/null
  [ -s "$signing/certs/root.der" ] || bash tests/support/make_test_certificates.sh "$signing/certs"
  cmake --preset windows -B "$build" -DINSTALLER_PRIMARY_HOST=https://localhost:28443 \
    -DINSTALLER_SECONDARY_HOST=https://localhost:28444 \
    -DINSTALLER_RELEASE_PUBLIC_KEY="$("$publish" pubkey "$signing/release.key")" >/dev/null
  cmake --build "$build" --target Instal sample_product demo_driver
else
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target Instal sample_release demo_driver
fi
if [ -n "$update" ]; then
  cmake --preset publisher >/dev/null
  cmake --build --preset publisher >/dev/null
  publish=$root/build/publisher/bin/publish
  served=$demo/update/release
  rm -rf "$demo/update"
  mkdir -p "$demo/update"
  python3 tests/support/sample_update.py "$build/sample-product" "$demo/update"
  "$publish" "$demo/update/product-1" "$served" --folder r1 --version 1.0.0 >/dev/null
fi

setting() { sed -n "s/^$1:STRING=//p" "$build/CMakeCache.txt"; }
# The address nginx listens on for a host setting: localhost is 127.0.0.1.
listen_address() { local host=${1#*://}; echo "${host/localhost/127.0.0.1}"; }
primary=$(listen_address "$(setting INSTALLER_PRIMARY_HOST)")
secondary=$(listen_address "$(setting INSTALLER_SECONDARY_HOST)")
report_hosts=$(printf '%s\n' "$(setting INSTALLER_STATS_HOST)" "$(setting INSTALLER_ANALYTICS_HOST)" | sort -u)

# Free, or held only by sockets that are closing: the servers reuse such addresses.
address_free() {
  python3 - "$1" <<'PY'
import socket, sys
host, port = sys.argv[1].rsplit(":", 1)
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind((host, int(port)))
except OSError:
    sys.exit(1)
finally:
    s.close()
PY
}

# The build's hosts are fixed addresses; a test run on this machine holds them for minutes.
wait_for_addresses() {
  local address i
  for address in "$@"; do
    for i in $(seq 1 600); do
      address_free "$address" && continue 2
      [ "$i" -eq 1 ] && echo "demo: waiting for $address, which another program holds (a test run?)"
      sleep 1
    done
    echo "demo: $address stayed busy; stop what holds it and run the demo again" >&2
    exit 1
  done
}

serve() {  # <role> <address>
  INSTALLER_NGINX_LIMIT_RATE=$rate INSTALLER_NGINX_TLS=${signed:+$signing/certs/localhost.pem $signing/certs/localhost.key} \
    bash tools/nginx/serve_release.sh start "$demo/nginx-$1" "$served" "$2" >/dev/null 2>"$demo/nginx-$1.err" || {
    echo "demo: nginx could not serve $2 (taken meanwhile by another program?); see $demo/nginx-$1.err" >&2
    exit 1
  }
}

# "Network gone": nginx stops at once and drops the transfers in flight.
cut_off() {  # <role>
  local pid_file=$demo/nginx-$1/nginx.pid pid i
  [ -s "$pid_file" ] || return 0
  pid=$(cat "$pid_file")
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
}

mkdir -p "$demo"
for state in "$demo"/nginx-*; do
  [ -d "$state" ] && bash tools/nginx/serve_release.sh stop "$state"
done
rm -rf "$shots" "$demo"/nginx-*/access.log "$demo"/reports-*.log
mkdir -p "$shots"

# The signed release, and a copy of it whose main.exe has other bytes of the same size and a
# md5.txt line made to match: only the signed SHA-256 can tell.
if [ -n "$signed" ]; then
  rm -rf "$demo/genuine" "$served"
  "$publish" "$build/sample-product" "$demo/genuine" --folder r1 --version 1.0.0 --sign-key "$signing/release.key"
  cp -r "$demo/genuine" "$served"
  python3 tests/support/tamper_release.py "$served/r1" main.exe
fi

[ -n "$auto" ] || export INSTALLER_KEEP_DISPLAY=1
source tools/wine/session.sh
recorder_pids=()
cleanup() {
  local state pid
  for state in "$demo"/nginx-*; do
    [ -d "$state" ] && bash tools/nginx/serve_release.sh stop "$state"
  done
  for pid in "${recorder_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  installer_session_stop
}
trap cleanup EXIT
installer_session_start "$demo"
export INSTALLER_BINARY_DIR=$build INSTALLER_SOURCE_DIR=$root
driver=$build/bin/demo_driver.exe
[ -z "$signed" ] || wine "$driver" --trust-root "$(winepath -w "$signing/certs/root.der")" </dev/null
# Checked last, right before the servers take them: creating a prefix takes a while.
# shellcheck disable=SC2086
wait_for_addresses "$primary" "$secondary" $report_hosts

[ -n "$outage" ] || serve primary "$primary"
serve secondary "$secondary"
report_logs=()
for address in $report_hosts; do
  log=$demo/reports-${address//[.:]/_}.log
  rm -f "$log.ready"
  python3 tests/support/test_server.py --host "${address%:*}" --port "${address##*:}" --log "$log" \
    --ready-file "$log.ready" </dev/null >"$log.out" 2>&1 &
  recorder_pids+=($!)
  report_logs+=(--stats-log "$log")
  for _ in $(seq 1 150); do
    [ -s "$log.ready" ] && break
    sleep 0.1
  done
  [ -s "$log.ready" ] || { echo "demo: the recording server on $address did not start; see $log.out" >&2; exit 1; }
done
echo "demo: serving ${served#"$root"/} on $([ -n "$outage" ] || echo "$primary and ")$secondary" \
  "${signed:+over HTTPS }(at most $rate/s per connection), recording reports on" $report_hosts
shots_windows="Z:${shots//\//\\}"
status=0
if [ -n "$silent" ]; then
  # In the prefix's C: drive, which the Wine prefix maps to drive_c.
  silent_log=$WINEPREFIX/drive_c/Instal-silent.log
  echo "demo: Instal.exe /S installs without a window"
  exit_code=0
  wine "$build/bin/Instal.exe" /S '/LOG=C:\Instal-silent.log' </dev/null >"$demo/instal.log" 2>&1 || exit_code=$?
  echo "demo: Instal.exe /S exited with code $exit_code"
  if [ -n "$update" ] && [ "$exit_code" -eq 0 ]; then
    echo "demo: release r1 installed; publishing r2 with patches from r1 and installing it over r1"
    "$publish" "$demo/update/product-2" "$served" --folder r2 --version 2.0.0 --patch-from "$served/r1" | sed 's/^/  /'
    logged=()
    for role in primary secondary; do logged+=("$(wc -l <"$demo/nginx-$role/access.log" 2>/dev/null || echo 0)"); done
    wine "$build/bin/Instal.exe" /S '/LOG=C:\Instal-silent.log' </dev/null >"$demo/instal.log" 2>&1 || exit_code=$?
    echo "demo: Instal.exe /S (the update) exited with code $exit_code"
    python3 - "$served" "$demo/nginx-primary/access.log" "${logged[0]}" "$demo/nginx-secondary/access.log" "${logged[1]}" <<'PY'
import os, re, sys
served = sys.argv[1]
requests = []
for log, skip in ((sys.argv[2], sys.argv[3]), (sys.argv[4], sys.argv[5])):
    if os.path.exists(log):
        requests += open(log, errors='replace').read().splitlines()[int(skip):]
fetched = 0
print('demo: what the update fetched:')
for line in requests:
    m = re.search(r'"GET (\S+) [^"]*" (\d+) (\d+)', line)
    if m:
        print('  %-72s %8s bytes' % (m.group(1), m.group(3)))
        fetched += int(m.group(3))
def listed(folder):
    out = {}
    for line in open(os.path.join(served, folder, 'md5.txt'), 'rb').read().split(b'\r\n'):
        if line:
            out[line.rsplit(b'\t', 1)[1]] = line.split(b'\t')[0]
    return out
old, new = listed('r1'), listed('r2')
changed = [p for p in new if old.get(p) != new[p]]
def wire(p):
    path = os.path.join(served, 'r2', p.decode('gbk', 'replace').replace('\\', '/').lstrip('/'))
    return os.path.getsize(path + '.gz') if os.path.exists(path + '.gz') else os.path.getsize(path)
whole = sum(wire(p) for p in changed)
print('demo: %d files changed; the update fetched %d bytes in all, where the changed files would have '
      'taken %d bytes (compressed where they have a copy): %.1f %%' % (len(changed), fetched, whole, 100.0 * fetched / whole))
PY
  fi
  echo "demo: its log (C:\Instal-silent.log):"
  sed 's/^/  /' "$silent_log" | iconv -f GBK -t UTF-8 2>/dev/null || sed 's/^/  /' "$silent_log"
  wine "$driver" "$shots_windows" --inspect </dev/null >"$demo/driver.log" 2>&1 || status=$?
  [ "$exit_code" -eq 0 ] || status=$exit_code
elif [ -z "$auto" ]; then
  echo "demo: Instal.exe is open on $DISPLAY; close its window to end the demo"
  wine "$build/bin/Instal.exe" </dev/null >"$demo/instal.log" 2>&1 || true
  wine "$driver" "$shots_windows" --inspect </dev/null >"$demo/driver.log" 2>&1 || status=$?
else
  echo "demo: the driver clicks through the installation on a private display"
  if [ -n "$signed" ]; then
    echo "demo: first run: main.exe is served tampered"
    wine "$driver" "$shots_windows\\tampered" --fresh --tampered </dev/null >"$demo/driver-tampered.log" 2>&1 || status=$?
    rm -rf "$served"
    cp -r "$demo/genuine" "$served"
    echo "demo: second run: the genuine release"
  fi
  wine "$driver" "$shots_windows" ${fresh:+--fresh} ${outage:+--outage} </dev/null >"$demo/driver.log" 2>&1 &
  driver_pid=$!
  if [ -n "$outage" ]; then
    while [ ! -e "$shots/cut-network" ] && kill -0 "$driver_pid" 2>/dev/null; do sleep 0.1; done
    if [ -e "$shots/cut-network" ]; then
      echo "demo: cutting $secondary off for $outage_seconds s"
      cut_off secondary
      sleep "$outage_seconds"
      serve secondary "$secondary"
    fi
  fi
  wait "$driver_pid" || status=$?
fi

for bmp in "$shots"/*.bmp "$shots"/*/*.bmp; do
  [ -e "$bmp" ] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
rm -f "$shots/cut-network"
python3 tools/demo/report.py --findings "$shots/findings.txt" --release "$served" \
  --screenshots "$shots" --rate "$rate" ${outage:+--outage "$outage_seconds"} ${signed:+--tampered main.exe --tampered-findings "$shots/tampered/findings.txt"} \
  "${report_logs[@]}" \
  --host "primary=$primary=$demo/nginx-primary/access.log" \
  --host "secondary=$secondary=$demo/nginx-secondary/access.log" || status=1
exit "$status"
