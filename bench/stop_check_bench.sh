#!/usr/bin/env bash
# The stop check between two reads under Wine: a wait with no time-out on the stop event (what
# each 10,240-byte read used to cost) against a load of the stop flag (what it costs now), as
# many times as a release has reads, on three threads like the workers. Side by side in one run.
#
#   bench/stop_check_bench.sh [release MiB]
#
# Default 1,229 MiB, the size of a real release (about 125,000 reads).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release_mib=${1:-1229}
source "$root/bench/scratch_session.sh" stop-check-bench

i686-w64-mingw32-g++-posix -O2 -std=c++17 -static "$root/bench/stop_check_speed.cpp" -o "$work/stop_check_speed.exe"
installer_session_start "$wine_build" >/dev/null
reads=$((release_mib * 1024 * 1024 / 10240))
per_thread=$(((reads + 2) / 3))
out=$(wine "$work/stop_check_speed.exe" "$per_thread" 3 | tr -d '\r')
waits=$(awk '{ print $2 }' <<<"$out")
loads=$(awk '{ print $4 }' <<<"$out")
echo "$reads stop checks ($release_mib MiB in 10,240-byte reads) on 3 threads under Wine ($(nproc) cores," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)), best of 3:"
printf '  %-36s %9.4f s\n' "WaitForSingleObject(stopEvent, 0)" "$waits"
printf '  %-36s %9.6f s\n' "stop flag load" "$loads"
awk -v w="$waits" -v n="$reads" 'BEGIN { printf "  one wait                             %9.1f us\n", w / n * 1e6 }'
# The loads' time is mostly the three threads' start; the ratio is a floor.
awk -v w="$waits" -v l="$loads" 'BEGIN { printf "  ratio wait / load                    %.0f or more\n", (l > 0 ? w / l : 0) }'
