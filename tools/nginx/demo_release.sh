#!/usr/bin/env bash
# The demo's download server: serves the published sample product (the Windows build's target
# sample_release writes it into build/windows/sample-release) with nginx on the build's download
# hosts, 127.0.0.1:28081 and 127.0.0.2:28082, under /zentrix/update.
#
#   tools/nginx/demo_release.sh start   (after `cmake --build --preset windows --target sample_release`)
#   tools/nginx/demo_release.sh stop
#
# nginx keeps its config, pid file and logs in build/demo-server/nginx.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
state=$root/build/demo-server

case ${1:-} in
  start)
    release=$root/build/windows/sample-release
    [ -f "$release/update.ini" ] || { echo "demo_release.sh: $release is missing; build the target sample_release first" >&2; exit 1; }
    bash "$0" stop
    mkdir -p "$state"
    bash "$root/tools/nginx/serve_release.sh" start "$state/nginx" "$release"
    ;;
  stop)
    [ -d "$state/nginx" ] && bash "$root/tools/nginx/serve_release.sh" stop "$state/nginx"
    true
    ;;
  *)
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
