#!/usr/bin/env bash
# Updates by patch against whole files, side by side in one run, on two releases of a product
# that look like real ones, made here:
#   main.exe   this project's own Instal.exe at two commits (the current Windows build, and one
#              built from an older commit);
#   DLLs       Wine's own 32-bit DLLs, a few of them rebuilt in N+1 (a few scattered regions and
#              the link time changed);
#   quotes     quote tables that gained 1 to 3 % rows at their end.
# The native publisher writes release N, then N+1 with --patch-from N. For the update from N to
# N+1 it prints the bytes on the wire (the changed files whole, their compressed copies, and the
# patches with patches.txt, compressed where that pays), the time over a link of the given rate
# (bytes / rate, plus the time to apply the patches with the installer's decoder, measured), and
# the ratios; then the reference encoder's settings against each other.
#
#   bench/patch_bench.sh [rate in MiB/s (6)] [DLLs (24)] [changed DLLs (3)] [quote files (12)]
#
# INSTALLER_BENCH_BUILD: the Windows build whose Instal.exe is release N+1's (build/windows).
# INSTALLER_BENCH_OLD_EXE: release N's Instal.exe; without it the script builds one from
# INSTALLER_BENCH_OLD_COMMIT (default HEAD~3) in a temporary folder (with ccache, if set up).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rate_mib=${1:-6} dll_count=${2:-24} changed_dlls=${3:-3} quote_count=${4:-12}
build=${INSTALLER_BENCH_BUILD:-$root/build/windows}
work=$(mktemp -d /tmp/patch-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

new_exe=$build/bin/Instal.exe
[ -f "$new_exe" ] || { echo "no $new_exe: build the Windows preset first" >&2; exit 1; }
old_exe=${INSTALLER_BENCH_OLD_EXE:-}
if [ -z "$old_exe" ]; then
  commit=${INSTALLER_BENCH_OLD_COMMIT:-HEAD~3}
  echo "building Instal.exe at $(git -C "$root" rev-parse --short "$commit") for release N"
  mkdir -p "$work/old-src"
  git -C "$root" archive "$commit" | tar -x -C "$work/old-src"
  (cd "$work/old-src" && CCACHE_BASEDIR=$work/old-src cmake --preset windows >/dev/null &&
    CCACHE_BASEDIR=$work/old-src cmake --build --preset windows --target Instal >/dev/null)
  old_exe=$work/old-src/build/windows/bin/Instal.exe
fi

echo "building the publisher and the patch timer"
[ -f "$root/build/publisher/CMakeCache.txt" ] || cmake --preset publisher -S "$root" >/dev/null
cmake --build "$root/build/publisher" --target publish >/dev/null
publish=$root/build/publisher/bin/publish
g++ -O2 -std=c++17 -I"$root/src" "$root/bench/apply_patches.cpp" "$root/src/patch/vcdiff_decoder.cpp" \
  "$root/src/patch/vcdiff_code_table.cpp" "$root/src/patch/cached_source.cpp" -o "$work/apply_patches"

echo "making releases N and N+1"
python3 - "$work" "$old_exe" "$new_exe" "$dll_count" "$changed_dlls" "$quote_count" <<'PY'
import glob, os, random, shutil, sys
work, old_exe, new_exe = sys.argv[1:4]
dll_count, changed, quote_count = map(int, sys.argv[4:7])
r = random.Random(27)
def put(product, name, data):
    path = os.path.join(work, product, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, 'wb').write(data)
put('n', 'main.exe', open(old_exe, 'rb').read())
put('n1', 'main.exe', open(new_exe, 'rb').read())
dlls = sorted(p for p in glob.glob('/usr/lib/i386-linux-gnu/wine/i386-windows/*.dll') if os.path.getsize(p) > 150000)
dlls = r.sample(dlls, dll_count)
for i, path in enumerate(dlls):
    data = open(path, 'rb').read()
    put('n', 'bin/' + os.path.basename(path), data)
    if i < changed:
        # A rebuild with a few functions changed: three regions of code, and the link time.
        rebuilt = bytearray(data)
        for _ in range(3):
            at, length = r.randrange(0x400, len(data) - 4096), r.randrange(256, 2048)
            rebuilt[at:at + length] = bytes(r.getrandbits(8) for _ in range(length))
        rebuilt[0x88:0x8C] = r.getrandbits(32).to_bytes(4, 'little')
        data = bytes(rebuilt)
    put('n1', 'bin/' + os.path.basename(path), data)
def rows(seed, count):
    q = random.Random(seed)
    price = q.uniform(5, 80)
    out = []
    for i in range(count):
        price *= q.uniform(0.97, 1.03)
        out.append('%04d-%02d-%02d,%.2f,%.2f,%.2f,%.2f,%d\r\n' % (2000 + i // 336, 1 + i // 28 % 12, 1 + i % 28,
                   price, price * 1.01, price * 0.99, price * q.uniform(0.99, 1.01), q.randint(10000, 9999999)))
    return ''.join(out).encode()
for i in range(quote_count):
    count = 20000 + r.randrange(10000)
    grown = int(count * (1 + r.uniform(0.01, 0.03)))
    put('n', 'quotes/%06d.csv' % (600000 + i), rows(i, count))
    put('n1', 'quotes/%06d.csv' % (600000 + i), rows(i, grown))
PY
"$publish" "$work/n" "$work/root" --folder n --version N >/dev/null
start=$(date +%s.%N)
"$publish" "$work/n1" "$work/root" --folder n1 --version N+1 --patch-from "$work/root/n" | tail -1
end=$(date +%s.%N)
echo "publishing N+1 with its patches took $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"

python3 - "$work" "$rate_mib" <<'PY' >"$work/figures"
import hashlib, os, subprocess, sys
work, rate = sys.argv[1], float(sys.argv[2]) * 1024 * 1024
def listed(folder):
    files = {}
    for line in open(os.path.join(work, 'root', folder, 'md5.txt'), 'rb').read().split(b'\r\n'):
        if line:
            head, path = line.rsplit(b'\t', 1)
            files[path.decode('gbk').replace('\\', '/').lstrip('/')] = head.split(b'\t')[0]
    return files
def wire(path):
    return os.path.getsize(path + '.gz') if os.path.exists(path + '.gz') else os.path.getsize(path)
old, new = listed('n'), listed('n1')
changed = [p for p in new if p in old and old[p] != new[p]]
n1 = os.path.join(work, 'root', 'n1')
whole = sum(os.path.getsize(os.path.join(n1, p)) for p in changed)
compressed = sum(wire(os.path.join(n1, p)) for p in changed)
patches, triples, patched = wire(os.path.join(n1, 'patches.txt')), [], set()
for line in open(os.path.join(n1, 'patches.txt'), 'rb').read().split(b'\r\n'):
    if not line:
        continue
    fields = line.split(b'\t')
    path = fields[3].decode('gbk').replace('\\', '/').lstrip('/')
    source = os.path.join(work, 'root', 'n', path)
    md5 = hashlib.md5(open(source, 'rb').read()).hexdigest()
    patch = os.path.join(n1, 'patches', path + '.' + md5 + '.vcdiff')
    patches += wire(patch)
    triples += [source, patch, os.path.join(n1, path)]
    patched.add(path)
# Changed files without a patch that pays travel whole, compressed.
patches += sum(wire(os.path.join(n1, p)) for p in changed if p not in patched)
seconds, made = subprocess.check_output([os.path.join(work, 'apply_patches')] + triples).split()
apply = float(seconds)
print(len(changed), len(patched), whole, compressed, patches, apply, rate)
PY
read -r changed patched whole compressed patches apply rate <"$work/figures"
awk -v c="$changed" -v p="$patched" -v w="$whole" -v z="$compressed" -v q="$patches" -v a="$apply" -v r="$rate" 'BEGIN {
  printf "\nupdate from N to N+1: %d files changed, %d of them patched\n", c, p
  printf "%-34s %14s %9s %12s %9s\n", "", "bytes on wire", "vs whole", "time at link", "vs .gz"
  printf "%-34s %14d %8.1f%% %11.2fs %8.2fx\n", "whole changed files", w, 100, w / r, w / z
  printf "%-34s %14d %8.1f%% %11.2fs %8.2fx\n", "compressed changed files (.gz)", z, 100 * z / w, z / r, 1
  printf "%-34s %14d %8.1f%% %11.2fs %8.2fx\n", "patches (+ patches.txt), then apply", q, 100 * q / w, q / r + a, (q / r + a) / (z / r)
  printf "applying the patches took %.3f s (the installer'\''s decoder, natively, -O2)\n", a
}'

echo
echo "the reference encoder's settings, on the changed files (patch bytes, encoding time):"
for setting in "-S none" "-S none -9" "-S none -0"; do
  total=0
  start=$(date +%s.%N)
  while read -r path; do
    xdelta3 -e -f -D $setting -s "$work/root/n/$path" "$work/root/n1/$path" "$work/p.vcdiff"
    total=$((total + $(stat -c %s "$work/p.vcdiff")))
  done < <(cd "$work/root/n1" && find main.exe bin quotes -type f ! -name '*.gz' | sort | while read -r f; do
    cmp -s "$work/root/n/$f" "$f" || echo "$f"; done)
  end=$(date +%s.%N)
  printf "  xdelta3 -e %-12s %12d bytes %8.2f s\n" "$setting" "$total" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
done
