#!/usr/bin/env bash
# The download phase against the platform's limit, the hashing alone, curl and the previous
# installer, side by side in one run, on two releases served by nginx on loopback: many small
# files and a few large ones.
#
#   bench/download_bench.sh [--full] [--previous <commit>] [small files] [small MiB] [large files]
#                           [large MiB] [runs] [rate]
#
# Defaults: 100 files of 1 MiB, 2 files of 64 MiB, best of 3 runs, no rate limit; --full is the
# size of a real release, 200 files of 1 MiB and 4 of 256 MiB (1.2 GiB; several minutes). A rate
# (nginx's limit_rate per connection, for example 20m) plays a network slower than loopback,
# where the transfers and not the processors set the pace. For each release, in turn in each run:
#   ours      download_phase_bench.exe under Wine: the install thread's start to downloadComplete
#             (manifests, classification, three workers fetching and verifying every file)
#   previous  the same program built from <commit> (default: the last tag, or HEAD~20 without
#             one), kept in build/previous/<commit hash> for later runs
#   WinINet   wininet_fetch.exe under Wine: the same requests on three threads, nothing else
#   curl      curl --parallel --parallel-max 3, then md5sum -c over the files
#   re-install  ours over a complete installation (manifests and classification only), and one
#             more ClassifyJobs alone, against md5sum over the same files (the hashing alone)
#   signed    ours again, the re-install and ClassifyJobs alone, on the same files published as a
#             signed release (native publisher, a key made for the run) by an engine given its
#             public key: also release.txt and release.sig, and SHA-256 beside MD5 for every file
# and prints every ratio. Ours should stay above WinINet by no more than the hashing costs
# (md5sum's time), and within 10 % of the previous build. The times of the Windows programs are
# taken inside them, so Wine's start-up is not counted; curl and md5sum are timed around their
# processes.
#
# Needs the Windows build (INSTALLER_BENCH_BUILD, default build/windows): the script builds the
# targets it runs, and the previous build the first time it is named.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
full=0 previous=""
while [ $# -gt 0 ]; do
  case $1 in
    --full) full=1; shift ;;
    --previous) previous=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ "$full" = 1 ]; then
  small_count=200 small_mib=1 large_count=4 large_mib=256
else
  small_count=100 small_mib=1 large_count=2 large_mib=64
fi
small_count=${1:-$small_count} small_mib=${2:-$small_mib} large_count=${3:-$large_count} large_mib=${4:-$large_mib}
runs=${5:-3} rate=${6:-}
[ -n "$previous" ] || previous=$(git -C "$root" describe --tags --abbrev=0 2>/dev/null || echo HEAD~20)
previous_hash=$(git -C "$root" rev-parse --verify "$previous^{commit}")
build=${INSTALLER_BENCH_BUILD:-$root/build/windows}
work=$(mktemp -d /tmp/download-bench.XXXXXX)

source "$root/tools/wine/session.sh"
cleanup() {
  bash "$root/tools/nginx/serve_release.sh" stop "$work/nginx" >/dev/null 2>&1 || true
  installer_session_stop
  rm -rf "$work"
}
trap cleanup EXIT

echo "building the benchmark programs"
cmake --build "$build" --target download_phase_bench wininet_fetch publish native_publisher >/dev/null
# The previous build from its own source tree, as its commit configures and builds it.
previous_dir=$root/build/previous/$previous_hash
previous_bench=$previous_dir/source/build/windows/bin/download_phase_bench.exe
if [ ! -f "$previous_bench" ]; then
  echo "building the previous installer's benchmark program ($previous, $previous_hash)"
  rm -rf "$previous_dir"
  mkdir -p "$previous_dir/source"
  git -C "$root" archive "$previous_hash" | tar -x -C "$previous_dir/source"
  (cd "$previous_dir/source" && cmake --preset windows >/dev/null && cmake --build --preset windows --target download_phase_bench >/dev/null)
fi
native_publish=$build/native-publisher/bin/publish
"$native_publish" keygen "$work/release.key" >"$work/release.pub"
release_keys=$(cat "$work/release.pub")
bin=$build/bin
installer_session_start "$build" >/dev/null

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/releases"
INSTALLER_NGINX_LIMIT_RATE=${rate:-0} \
  bash "$root/tools/nginx/serve_release.sh" start "$work/nginx" "$work/releases" "127.0.0.1:$port" >/dev/null

now() { date +%s.%N; }
least() { awk -v t="$1" -v b="$2" 'BEGIN { print (b == "" || t + 0 < b + 0) ? t : b }'; }
# A Windows program's own figure: the value after <key> in its output, in seconds.
reported() { tr -d '\r' | awk -v key="$1" '{ for (i = 1; i < NF; i++) if ($i == key) printf "%.3f", $(i + 1) / 1000 }'; }
field() { tr -d '\r' | awk -v key="$1" '{ for (i = 1; i < NF; i++) if ($i == key) print $(i + 1) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# bench_release <name> <files> <MiB each>
bench_release() {
  local name=$1 count=$2 mib=$3
  local product=$work/$name.product release=$work/releases/$name
  local url="http://127.0.0.1:$port/zentrix/update/$name"
  mkdir -p "$product"
  local i
  for ((i = 0; i < count; i++)); do
    head -c "$((mib * 1024 * 1024))" /dev/urandom >"$product/$(printf 'f%04d.bin' "$i")"
  done
  (cd "$product" && md5sum -- *.bin) >"$work/$name.sums"
  wine "$bin/publish.exe" "$(winepath -w "$product")" "$(winepath -w "$release")" --folder r1 --version 1.0 >/dev/null
  "$native_publish" "$product" "$release.signed" --folder r1 --version 1.0 --sign-key "$work/release.key" >/dev/null
  cat "$release"/r1/*.bin "$release.signed"/r1/*.bin >/dev/null  # from the page cache, like every later read

  local t_ours="" t_wininet="" t_curl="" t_reinstall="" t_classify="" t_md5sum="" peak="" t out start
  local t_signed="" t_signed_reinstall="" t_signed_classify="" t_previous="" t_previous_reinstall=""
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/install" "$work/wininet" "$work/curl"
    # Each tool starts with nothing of the others' writes left to flush.
    sync
    out=$(wine "$bin/download_phase_bench.exe" "$url" "$(winepath -w "$work/install")")
    t_ours=$(least "$(reported phase_ms <<<"$out")" "$t_ours")
    peak=$(field peak_private_kib <<<"$out")
    [ "$(field jobs <<<"$out")" = "$count" ] || { echo "ours: expected $count jobs: $out" >&2; exit 1; }

    rm -rf "$work/install"
    sync
    out=$(wine "$previous_bench" "$url" "$(winepath -w "$work/install")")
    t_previous=$(least "$(reported phase_ms <<<"$out")" "$t_previous")
    [ "$(field jobs <<<"$out")" = "$count" ] || { echo "previous: expected $count jobs: $out" >&2; exit 1; }

    rm -rf "$work/install"
    sync
    out=$(wine "$bin/download_phase_bench.exe" "$url.signed" "$(winepath -w "$work/install")" "$release_keys")
    t_signed=$(least "$(reported phase_ms <<<"$out")" "$t_signed")
    [ "$(field jobs <<<"$out")" = "$count" ] || { echo "ours, signed: expected $count jobs: $out" >&2; exit 1; }

    mkdir -p "$work/wininet"
    sync
    out=$(wine "$bin/wininet_fetch.exe" "$url/r1" "$(winepath -w "$release/r1/md5.txt")" "$(winepath -w "$work/wininet")")
    t_wininet=$(least "$(reported fetch_ms <<<"$out")" "$t_wininet")

    mkdir -p "$work/curl"
    (cd "$work/curl" && for f in "$product"/*.bin; do b=$(basename "$f"); printf 'url = "%s/r1/%s"\noutput = "%s"\n' "$url" "$b" "$b"; done) >"$work/curl.config"
    sync
    start=$(now)
    (cd "$work/curl" && curl --parallel --parallel-max 3 --fail --silent --no-progress-meter -K "$work/curl.config" && md5sum --quiet -c "$work/$name.sums")
    t=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
    t_curl=$(least "$t" "$t_curl")
  done

  # A complete installation: every file in place; nothing to fetch.
  rm -rf "$work/install" "$work/wininet" "$work/curl"
  mkdir -p "$work/install"
  cp "$product"/*.bin "$work/install/"
  cat "$work/install"/*.bin >/dev/null
  for ((i = 0; i < runs; i++)); do
    out=$(wine "$bin/download_phase_bench.exe" "$url" "$(winepath -w "$work/install")")
    [ "$(field jobs <<<"$out")" = "0" ] || { echo "re-install: expected 0 jobs: $out" >&2; exit 1; }
    t_reinstall=$(least "$(reported phase_ms <<<"$out")" "$t_reinstall")
    t_classify=$(least "$(reported classify_ms <<<"$out")" "$t_classify")
    out=$(wine "$previous_bench" "$url" "$(winepath -w "$work/install")")
    [ "$(field jobs <<<"$out")" = "0" ] || { echo "previous re-install: expected 0 jobs: $out" >&2; exit 1; }
    t_previous_reinstall=$(least "$(reported phase_ms <<<"$out")" "$t_previous_reinstall")
    out=$(wine "$bin/download_phase_bench.exe" "$url.signed" "$(winepath -w "$work/install")" "$release_keys")
    [ "$(field jobs <<<"$out")" = "0" ] || { echo "signed re-install: expected 0 jobs: $out" >&2; exit 1; }
    t_signed_reinstall=$(least "$(reported phase_ms <<<"$out")" "$t_signed_reinstall")
    t_signed_classify=$(least "$(reported classify_ms <<<"$out")" "$t_signed_classify")
    start=$(now)
    md5sum "$work/install"/*.bin >/dev/null
    t=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
    t_md5sum=$(least "$t" "$t_md5sum")
  done
  rm -rf "$work/install" "$product" "$release" "$release.signed"

  local mb
  mb=$(awk -v n="$count" -v m="$mib" 'BEGIN { print n * m * 1.048576 }')
  echo
  echo "$count files of $mib MiB (best of $runs)"
  row() { printf '  %-40s %8.3f s %8.1f MB/s\n' "$1" "$2" "$(awk -v m="$mb" -v t="$2" 'BEGIN { print m / t }')"; }
  row "download phase (ours, Wine)" "$t_ours"
  row "download phase, previous ($previous)" "$t_previous"
  row "WinINet, 3 threads, no checks (Wine)" "$t_wininet"
  row "curl --parallel-max 3 + md5sum -c" "$t_curl"
  row "download phase, signed release (ours)" "$t_signed"
  printf '  %-40s %8.3f s\n' "re-install, classification (ours)" "$t_reinstall"
  printf '  %-40s %8.3f s\n' "re-install, previous" "$t_previous_reinstall"
  printf '  %-40s %8.3f s\n' "re-install, signed release (ours)" "$t_signed_reinstall"
  printf '  %-40s %8.3f s\n' "classification alone (ClassifyJobs)" "$t_classify"
  printf '  %-40s %8.3f s\n' "classification alone, signed release" "$t_signed_classify"
  printf '  %-40s %8.3f s\n' "md5sum over the files (hashing alone)" "$t_md5sum"
  local over verdict
  over=$(awk -v a="$t_ours" -v b="$t_wininet" 'BEGIN { printf "%.3f", a - b }')
  verdict=$(awk -v o="$over" -v h="$t_md5sum" 'BEGIN { print (o <= h) ? "within" : "BEYOND" }')
  echo "  ours - WinINet                $over s, $verdict the hashing's $t_md5sum s"
  echo "  ratio ours / WinINet          $(ratio "$t_ours" "$t_wininet")"
  echo "  ratio ours / previous         $(ratio "$t_ours" "$t_previous")   (1.10 or more: a regression)"
  echo "  ratio ours / curl + md5sum    $(ratio "$t_ours" "$t_curl")"
  echo "  ratio re-install / md5sum     $(ratio "$t_reinstall" "$t_md5sum")   (target at most 1.20)"
  echo "  ratio re-install / previous   $(ratio "$t_reinstall" "$t_previous_reinstall")"
  echo "  ratio classification / md5sum $(ratio "$t_classify" "$t_md5sum")"
  echo "  ratio signed / unsigned       $(ratio "$t_signed" "$t_ours")   (target at most 1.10)"
  echo "  ratio signed / unsigned re-install $(ratio "$t_signed_reinstall" "$t_reinstall")"
  echo "  ratio signed / unsigned classification $(ratio "$t_signed_classify" "$t_classify")   (target at most 1.10)"
  echo "  peak private memory (ours)    $peak KiB"
}

echo "download benchmark ($(nproc) cores, nginx on loopback${rate:+, each connection limited to $rate/s}; previous: $previous = $previous_hash)"
if [ "$small_count" -gt 0 ]; then bench_release small "$small_count" "$small_mib"; fi
if [ "$large_count" -gt 0 ]; then bench_release large "$large_count" "$large_mib"; fi
