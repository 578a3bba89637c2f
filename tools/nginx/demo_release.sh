#!/usr/bin/env bash
# The demo's download server: publishes the sample product (main.exe and uninstal.exe from the
# Windows build) with the native publisher and serves it with nginx on the build's download
# hosts, 127.0.0.1:28081 and 127.0.0.2:28082, under /zentrix/update.
#
#   tools/nginx/demo_release.sh start [version]   (after tools/test.sh built build/host and build/windows)
#   tools/nginx/demo_release.sh stop
#
# Everything lives in build/demo-server: release/ (the release tree), nginx/ (config, pid, logs).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
state=$root/build/demo-server

case ${1:-} in
  start)
    publish=$root/build/host/bin/publish
    product=$root/build/windows/sample-product
    [ -x "$publish" ] || { echo "demo_release.sh: $publish is missing; build build/host first" >&2; exit 1; }
    [ -f "$product/main.exe" ] || { echo "demo_release.sh: $product is missing; build build/windows first" >&2; exit 1; }
    bash "$0" stop
    rm -rf "$state/release"
    mkdir -p "$state"
    "$publish" "$product" "$state/release" --folder "r$(date +%Y%m%d%H%M%S)" --version "${2:-1.0.0}"
    bash "$root/tools/nginx/serve_release.sh" start "$state/nginx" "$state/release"
    ;;
  stop)
    [ -d "$state/nginx" ] && bash "$root/tools/nginx/serve_release.sh" stop "$state/nginx"
    true
    ;;
  *)
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
