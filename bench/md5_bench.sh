#!/usr/bin/env bash
# MD5 throughput of the installer's own implementation against `openssl dgst -md5` and
# `md5sum`, side by side on one file of random bytes (1 GiB unless given in MiB), read from the
# page cache. Ours runs natively and as the 32-bit Windows build under Wine; each tool runs three
# times and the best time counts. Prints MB/s and the ratio to OpenSSL.
#
#   bench/md5_bench.sh [size in MiB]
#
# Wine needs a prefix: INSTALLER_BENCH_BUILD=<Windows build dir> uses that build's (for example
# build/windows after tools/test.sh); otherwise a temporary one is made (about 20 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size_mib=${1:-1024}
source "$root/bench/scratch_session.sh" md5-bench

echo "building the benchmark programs (-O2)"
g++ -O2 -std=c++17 -I"$root/src" "$root/bench/md5_file.cpp" "$root/src/digest/md5.cpp" "$root/src/text/hex_text.cpp" -o "$work/md5_file"
i686-w64-mingw32-g++-posix -O2 -std=c++17 -static -I"$root/src" "$root/bench/md5_file.cpp" \
  "$root/src/digest/md5.cpp" "$root/src/text/hex_text.cpp" -o "$work/md5_file.exe"

echo "writing $size_mib MiB of random bytes"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/data.bin"
cat "$work/data.bin" >/dev/null

installer_session_start "$wine_build" >/dev/null
data_windows=$(winepath -w "$work/data.bin")

now() { date +%s.%N; }
least() { awk -v t="$1" -v b="$2" 'BEGIN { print (b == "" || t + 0 < b + 0) ? t : b }'; }

# best_of <command...>: the least wall time of three runs, in seconds.
best_of() {
  local best="" start end t i
  for i in 1 2 3; do
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    best=$(least "$t" "$best")
  done
  echo "$best"
}

# best_reported <command...>: the least time the program itself reports (second field).
best_reported() {
  local best="" t i
  for i in 1 2 3; do
    t=$("$@" | tr -d '\r' | awk '{print $2}')
    best=$(least "$t" "$best")
  done
  echo "$best"
}

expected=$(md5sum "$work/data.bin" | cut -d' ' -f1)
for digest in "$("$work/md5_file" "$work/data.bin" | cut -d' ' -f1)" \
              "$(wine "$work/md5_file.exe" "$data_windows" | tr -d '\r' | cut -d' ' -f1)"; do
  [ "$digest" = "$expected" ] || { echo "digest mismatch: $digest, md5sum says $expected" >&2; exit 1; }
done

t_openssl=$(best_of openssl dgst -md5 "$work/data.bin")
t_md5sum=$(best_of md5sum "$work/data.bin")
t_native=$(best_of "$work/md5_file" "$work/data.bin")
t_wine=$(best_reported wine "$work/md5_file.exe" "$data_windows")

report() {
  awk -v name="$1" -v t="$2" -v base="$t_openssl" -v mib="$size_mib" \
    'BEGIN { printf "%-34s %7.3f s %8.1f MB/s   ratio to OpenSSL %.2f\n", name, t, mib * 1.048576 / t, base / t }'
}
echo "MD5 of $size_mib MiB ($(nproc) cores, $(uname -m))"
report "openssl dgst -md5" "$t_openssl"
report "md5sum" "$t_md5sum"
report "ours, native (x86-64)" "$t_native"
report "ours, Windows i686 under Wine" "$t_wine"
