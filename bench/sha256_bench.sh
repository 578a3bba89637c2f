#!/usr/bin/env bash
# SHA-256 throughput of the installer's own implementation, both paths (portable and the
# processor's SHA extensions), natively and as the 32-bit Windows build under Wine, against
# `openssl speed -evp sha256`, side by side in one run; the installer's MD5 beside it. Every
# figure is in-memory hashing in 16 KiB updates, per second of processor time (openssl speed's
# measure too), best of three runs, so other load on the machine does not enter.
#
#   bench/sha256_bench.sh [MiB per run]
#
# Wine needs a prefix: INSTALLER_BENCH_BUILD=<Windows build dir> uses that build's (for example
# build/windows after tools/test.sh); otherwise a temporary one is made (about 20 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mib=${1:-512}
source "$root/bench/scratch_session.sh" sha256-bench

sources=("$root/bench/sha256_speed.cpp" "$root/src/digest/sha256.cpp" "$root/src/digest/md5.cpp"
         "$root/src/text/hex_text.cpp")
echo "building the benchmark programs (-O2)"
g++ -O2 -std=c++17 -I"$root/src" "${sources[@]}" -o "$work/sha256_speed"
i686-w64-mingw32-g++-posix -O2 -std=c++17 -static -I"$root/src" "${sources[@]}" -o "$work/sha256_speed.exe"

installer_session_start "$wine_build" >/dev/null

# openssl speed prints "sha256  <16 B> <64 B> <256 B> <1 KiB> <8 KiB> <16 KiB>" in kB/s (1000 bytes).
openssl_rate=$(openssl speed -evp sha256 -seconds 3 2>/dev/null | awk '$1 == "sha256" { sub("k", "", $NF); printf "%.1f", $NF / 1000 }')
native=$("$work/sha256_speed" "$size_mib")
wine_figures=$(wine "$work/sha256_speed.exe" "$size_mib" | tr -d '\r')

report() {
  awk -v name="$1" -v rate="$2" -v base="$openssl_rate" \
    'BEGIN { printf "%-50s %8.1f MB/s   ratio to openssl %.2f\n", name, rate, rate / base }'
}
pick() { awk -v key="$2" '$1 == key { print $2 }' <<<"$1"; }

echo "SHA-256, $size_mib MiB per run in 16 KiB updates ($(nproc) cores, $(uname -m)," \
     "SHA extensions: $(grep -q -w sha_ni /proc/cpuinfo && echo yes || echo no))"
report "openssl speed -evp sha256 (16 KiB blocks)" "$openssl_rate"
for build in native wine; do
  figures=$native
  label="native x86-64"
  if [ "$build" = wine ]; then figures=$wine_figures; label="Windows i686 under Wine"; fi
  for path in sha256-extensions sha256-portable md5; do
    rate=$(pick "$figures" "$path")
    [ -n "$rate" ] && report "ours, $path, $label" "$rate"
  done
done
