#!/usr/bin/env bash
# Makes the decoder's table of cases with the reference encoder and runs a command with
# INSTALLER_TEST_PATCH_CASES naming the folder. Each case is <name>.old, <name>.new and
# <name>.vcdiff, made by `xdelta3 -e -S none` (no secondary compression), as the publisher makes
# them; the list of names is in cases.txt.
#
#   make_patch_cases.sh <work folder> -- <command...>
set -euo pipefail
work=$1
shift
[ "${1:-}" = "--" ] && shift

rm -rf "$work"
mkdir -p "$work"
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
r = random.Random(27)
def noise(n): return bytes(r.getrandbits(8) for _ in range(n))
def quotes(n, seed):
    q = random.Random(seed)
    return ''.join('2024-%02d-%02d,%d.%02d,%d.%02d,%d\n' % (1 + i // 28 % 12, 1 + i % 28, q.randint(5, 50),
                   q.randint(0, 99), q.randint(5, 50), q.randint(0, 99), q.randint(1000, 99999))
                   for i in range(n)).encode()
base = noise(20000)
big = noise(150000)
cases = {
    'empty_source': (b'', noise(5000)),
    'empty_target': (noise(5000), b''),
    'both_empty': (b'', b''),
    'identical': (base, base),
    'appended': (base, base + noise(3000)),
    'inserted': (base, base[:7000] + noise(500) + base[7000:]),
    'removed_and_changed': (base, base[:3000] + noise(40) + base[9000:]),
    'quote_rows_added': (quotes(3900, 1), quotes(4000, 1)),
    'runs_and_adds': (base, base[:5000] + b'\0' * 4000 + noise(7) + b'\xff' * 300 + base[5000:]),
    'copies_from_target': (b'', b'ab' * 3000 + b'xyz' * 2000),
    'several_windows': (big, big[:60000] + noise(1000) + big[60000:] + quotes(2000, 2)),
}
with open(os.path.join(work, 'cases.txt'), 'w') as names:
    for name, (old, new) in cases.items():
        open(os.path.join(work, name + '.old'), 'wb').write(old)
        open(os.path.join(work, name + '.new'), 'wb').write(new)
        names.write(name + '\n')
PY
while read -r name; do
  window=()
  # Small windows, so that a target spans several and copies reach source segments in later ones.
  [ "$name" = several_windows ] && window=(-W 16384)
  xdelta3 -e -f -S none "${window[@]}" -s "$work/$name.old" "$work/$name.new" "$work/$name.vcdiff"
done <"$work/cases.txt"

INSTALLER_TEST_PATCH_CASES=$work "$@"
