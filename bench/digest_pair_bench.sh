#!/usr/bin/env bash
# What a signed release's check of an installed file costs over an unsigned one: MD5 alone, MD5
# and SHA-256 on one thread, and the two on two threads (the path FileMatchesDigest takes from
# 8 MiB on), natively and as the 32-bit Windows build under Wine, side by side in one run. In
# memory, wall-clock time, best of `runs`; prints each over MD5 alone.
#
#   bench/digest_pair_bench.sh [MiB] [runs]
#
# The two-thread path gains only while a second core is free: on a machine shared with other
# work, the best of many runs shows what it does when one is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mib=${1:-128} runs=${2:-10}
source "$root/bench/scratch_session.sh" digest-pair-bench

sources=("$root/bench/digest_pair_speed.cpp" "$root/src/digest/stream_digests.cpp" "$root/src/digest/sha256.cpp"
         "$root/src/digest/md5.cpp" "$root/src/text/hex_text.cpp")
echo "building the benchmark programs (-O2)"
g++ -O2 -std=c++17 -pthread -I"$root/src" "${sources[@]}" -o "$work/digest_pair_speed"
i686-w64-mingw32-g++-posix -O2 -std=c++17 -static -I"$root/src" "${sources[@]}" -o "$work/digest_pair_speed.exe"
installer_session_start "$wine_build" >/dev/null

echo "MD5 and SHA-256 of $size_mib MiB in memory, best of $runs ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
for build in native wine; do
  if [ "$build" = native ]; then
    figures=$("$work/digest_pair_speed" "$size_mib" "$runs")
    label="native x86-64"
  else
    figures=$(wine "$work/digest_pair_speed.exe" "$size_mib" "$runs" | tr -d '\r')
    label="Windows i686 under Wine"
  fi
  base=$(awk '$1 == "md5-only" { print $2 }' <<<"$figures")
  awk -v label="$label" -v base="$base" \
    '{ printf "  %-24s %-18s %7.3f s   %.2f x MD5 alone\n", label, $1, $2, $2 / base }' <<<"$figures"
done
