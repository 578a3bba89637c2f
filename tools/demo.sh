#!/usr/bin/env bash
# The project's main command: builds Instal.exe and runs it under Wine against local servers.
# With a display (DISPLAY set) the installer window opens there and the command waits until it
# is closed. Without one it runs on a private Xvfb display, writes a screenshot of the window to
# build/demo/ready-page.png and stops the installer again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
demo="$root/build/demo"

bash tools/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target Instal sample_release
mkdir -p "$demo"

if [ -n "${DISPLAY:-}" ]; then export INSTALLER_KEEP_DISPLAY=1; fi
source tools/wine/session.sh
stats_pid=
cleanup() {
  bash tools/nginx/demo_release.sh stop
  if [ -n "$stats_pid" ]; then kill "$stats_pid" 2>/dev/null || true; wait "$stats_pid" 2>/dev/null || true; fi
  installer_session_stop
}
trap cleanup EXIT
installer_session_start "$root/build/windows"

# The sample product published and served by nginx on both download hosts, and a recording
# server standing in for the statistics and analytics hosts (its log: build/demo/stats.log).
bash tools/nginx/demo_release.sh start
python3 tests/support/test_server.py --host 127.0.0.3 --port 28083 --log "$demo/stats.log" \
  </dev/null >"$demo/stats-server.out" 2>&1 &
stats_pid=$!

installer="$root/build/windows/bin/Instal.exe"
if [ -n "${INSTALLER_KEEP_DISPLAY:-}" ]; then
  echo "demo: running Instal.exe on $DISPLAY; close its window to end the demo"
  wine "$installer"
  exit 0
fi

wine "$installer" </dev/null >"$demo/instal.log" 2>&1 &
installer_pid=$!
for _ in $(seq 1 150); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Zentrix Instal"' && break
  sleep 0.2
done
sleep 2  # let the first paint of every control finish
shot="$demo/ready-page.png"
import -window root -crop 600x300+0+0 +repage "$shot"
echo "demo: screenshot of the installer window written to $shot"
wineserver -k >/dev/null 2>&1 || true
wait "$installer_pid" 2>/dev/null || true
