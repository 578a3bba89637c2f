#!/usr/bin/env bash
# Compressed against uncompressed installs, side by side in one run, on a release that looks
# like a real one, made here: executable code (Wine's own 32-bit DLLs), quote tables, pictures
# and a few large data files. The native publisher writes it with its compressed copies; nginx
# serves it with gzip_static on, once at the full speed of loopback and once with each
# connection limited to a network's rate.
#
#   bench/compression_bench.sh [DLL MiB] [quote MiB] [large files] [large MiB] [runs] [rate]
#
# Defaults: 48 MiB of DLLs, 24 MiB of quotes, 2 large files of 24 MiB, best of 3 runs, 20m (nginx's
# limit_rate per connection). For each server it runs download_phase_bench.exe under Wine with
# gzip asked for (the installer's default) and with --no-gzip (every file as it is), and prints
# the time, the bytes nginx sent (from its access log), the processor time of the installer's
# process (which other load on the machine stretches less than the time), the peak private
# memory and the ratios.
# It also times the publisher with and without compressed copies, per GiB of product.
#
# Needs the Windows build (INSTALLER_BENCH_BUILD, default build/windows): the script builds the
# targets it runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dll_mib=${1:-48} quote_mib=${2:-24} large_count=${3:-2} large_mib=${4:-24} runs=${5:-3} rate=${6:-20m}
build=${INSTALLER_BENCH_BUILD:-$root/build/windows}
work=$(mktemp -d /tmp/compression-bench.XXXXXX)

source "$root/tools/wine/session.sh"
cleanup() {
  local state
  for state in "$work"/nginx-*; do
    [ -d "$state" ] && bash "$root/tools/nginx/serve_release.sh" stop "$state" >/dev/null 2>&1
  done
  installer_session_stop
  rm -rf "$work"
}
trap cleanup EXIT

echo "building the benchmark programs"
cmake --build "$build" --target download_phase_bench native_publisher >/dev/null
publish=$build/native-publisher/bin/publish
installer_session_start "$build" >/dev/null

echo "making the product"
product=$work/product
mkdir -p "$product/bin" "$product/quotes" "$product/pictures" "$product/data"
# Executable code: the prefix's own DLLs, in name order, up to the size asked for.
python3 - "$product/bin" "$dll_mib" /usr/lib/i386-linux-gnu/wine/i386-windows <<'PY'
import os, shutil, sys
target, budget, source = sys.argv[1], int(sys.argv[2]) << 20, sys.argv[3]
for name in sorted(os.listdir(source)):
    path = os.path.join(source, name)
    if name.endswith(".dll") and os.path.isfile(path) and budget > 0:
        shutil.copyfile(path, os.path.join(target, name))
        budget -= os.path.getsize(path)
PY
# Quote tables: daily bars of many stocks as CSV, a random walk per stock.
python3 - "$product/quotes" "$quote_mib" <<'PY'
import os, random, sys
folder, budget = sys.argv[1], int(sys.argv[2]) << 20
rng = random.Random(7)
stock = 600000
while budget > 0:
    price, rows = rng.uniform(3, 300), ["date,code,open,high,low,close,volume,amount"]
    for day in range(2500):
        close = max(0.5, price * (1 + rng.gauss(0, 0.02)))
        volume = rng.randint(10000, 5000000)
        rows.append("%d-%02d-%02d,%06d,%.2f,%.2f,%.2f,%.2f,%d,%.0f" % (
            2015 + day // 250, day % 12 + 1, day % 28 + 1, stock, price, max(price, close) * 1.01,
            min(price, close) * 0.99, close, volume, volume * close))
        price = close
    text = "\n".join(rows).encode()
    with open(os.path.join(folder, "%06d.csv" % stock), "wb") as f:
        f.write(text)
    budget -= len(text)
    stock += 1
PY
# Pictures: the installer's own artwork and a few photographs' worth of JPEG.
cp "$root"/src/resources/art/*.jpg "$root"/docs/screenshots/*.png "$product/pictures/"
for i in 1 2 3 4 5 6; do
  convert -seed "$i" -size 1600x1200 "plasma:fractal" -quality 90 "$product/pictures/photo$i.jpg"
done
# Large data files: tick records (time, price, volume) in binary.
python3 - "$product/data" "$large_count" "$large_mib" <<'PY'
import array, os, random, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) << 20
rng = random.Random(11)
for n in range(count):
    ticks, price, when = array.array("i"), 1000000, 1700000000
    while len(ticks) * 4 < size:
        when += rng.randint(1, 5)
        price += rng.randint(-50, 50)
        ticks.extend((when, price, rng.randint(1, 2000) * 100))
    with open(os.path.join(folder, "ticks%d.bin" % n), "wb") as f:
        f.write(ticks.tobytes()[:size])
PY
product_bytes=$(du -sb "$product" | cut -f1)
gib=$(awk -v b="$product_bytes" 'BEGIN { print b / 1073741824 }')

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
start=$(now)
"$publish" "$product" "$work/plain" --folder r1 --version 1.0 --no-compress >/dev/null
t_publish_plain=$(since "$start")
start=$(now)
"$publish" "$product" "$work/release" --folder r1 --version 1.0 >"$work/publish.out"
t_publish=$(since "$start")
rm -rf "$work/plain"
cat "$work/release/r1"/*/* >/dev/null  # from the page cache, like every later read

serve() {  # serve <name> <rate>
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  INSTALLER_NGINX_LIMIT_RATE=$2 bash "$root/tools/nginx/serve_release.sh" start "$work/nginx-$1" "$work/release" \
    "127.0.0.1:$port" >/dev/null
  echo "$port"
}
least() { awk -v t="$1" -v b="$2" 'BEGIN { print (b == "" || t + 0 < b + 0) ? t : b }'; }
field() { tr -d '\r' | awk -v key="$1" '{ for (i = 1; i < NF; i++) if ($i == key) print $(i + 1) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Body bytes nginx logged after line <from> of its access log.
sent_since() { tail -n "+$(($2 + 1))" "$1" | awk '{ sum += $(NF - 2) } END { printf "%d", sum }'; }

# bench_server <name> <rate>: prints one block of figures.
bench_server() {
  local name=$1 limit=$2 port log mode i out lines
  port=$(serve "$name" "$limit")
  log=$work/nginx-$name/access.log
  declare -A best wire peak cpu
  for ((i = 0; i < runs; i++)); do
    for mode in gzip identity; do
      rm -rf "$work/install"
      sync
      lines=$(wc -l <"$log")
      out=$(wine "$build/bin/download_phase_bench.exe" "http://127.0.0.1:$port/zentrix/update" \
        "$(winepath -w "$work/install")" $([ $mode = identity ] && echo --no-gzip))
      [ "$(field jobs <<<"$out")" -gt 0 ] || { echo "$mode: nothing fetched: $out" >&2; exit 1; }
      best[$mode]=$(least "$(awk -v ms="$(field phase_ms <<<"$out")" 'BEGIN { printf "%.3f", ms / 1000 }')" "${best[$mode]:-}")
      wire[$mode]=$(sent_since "$log" "$lines")
      peak[$mode]=$(field peak_private_kib <<<"$out")
      cpu[$mode]=$(least "$(awk -v ms="$(field cpu_ms <<<"$out")" 'BEGIN { printf "%.3f", ms / 1000 }')" "${cpu[$mode]:-}")
    done
  done
  # The phase leaves the files in the staging folder; finalisation would move them into place.
  (cd "$product" && find . -type f -exec cmp -s {} "$work/install/data/update/{}" \; -o -type f -print) |
    grep -q . && { echo "$name: staged files differ from the product" >&2; exit 1; }
  rm -rf "$work/install"
  echo
  if [ "$limit" = 0 ]; then
    echo "nginx at the full speed of loopback (best of $runs)"
  else
    echo "nginx, each connection limited to $limit/s (best of $runs)"
  fi
  printf '  %-26s %9s %14s %11s %12s\n' "" "time" "bytes sent" "processor" "peak memory"
  for mode in gzip identity; do
    printf '  %-26s %7.3f s %14d %9.3f s %8d KiB\n' "$([ $mode = gzip ] && echo "compressed (gzip)" || echo "uncompressed (--no-gzip)")" \
      "${best[$mode]}" "${wire[$mode]}" "${cpu[$mode]}" "${peak[$mode]}"
  done
  echo "  ratio compressed / uncompressed: time $(ratio "${best[gzip]}" "${best[identity]}"), bytes $(ratio "${wire[gzip]}" "${wire[identity]}"), processor $(ratio "${cpu[gzip]}" "${cpu[identity]}")"
}

echo "compression benchmark ($(nproc) cores): $(find "$product" -type f | wc -l) files, $product_bytes bytes"
echo "  publisher: $(cat "$work/publish.out")"
echo "  publisher with compressed copies: $t_publish s ($(awk -v t="$t_publish" -v g="$gib" 'BEGIN { printf "%.0f", t / g }') s per GiB)"
echo "  publisher with --no-compress:     $t_publish_plain s ($(awk -v t="$t_publish_plain" -v g="$gib" 'BEGIN { printf "%.0f", t / g }') s per GiB)"
bench_server limited "$rate"
bench_server loopback 0
echo
echo "targets: limited link at most 0.60, loopback at most 1.10 (time, compressed / uncompressed)"
