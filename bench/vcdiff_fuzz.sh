#!/usr/bin/env bash
# The decoder's fuzz target for longer than the test suite runs it: random and mutated patches
# of the reference encoder's cases, natively under AddressSanitizer and
# UndefinedBehaviorSanitizer, for several seeds. Prints the inputs tried per second.
#
#   bench/vcdiff_fuzz.sh [inputs per seed (default 200000)] [seeds (default 4)]
#
# Uses the host build (cmake --preset host); builds the fuzz target there first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
inputs=${1:-200000}
seeds=${2:-4}
build=$root/build/host
work=$(mktemp -d /tmp/vcdiff-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT

[ -f "$build/CMakeCache.txt" ] || cmake --preset host -S "$root" >/dev/null
cmake --build "$build" --target vcdiff_fuzz_test >/dev/null
start=$(date +%s.%N)
for seed in $(seq 1 "$seeds"); do
  echo "seed $seed:"
  if ! INSTALLER_FUZZ_ITERATIONS=$inputs INSTALLER_FUZZ_SEED=$seed \
    bash "$root/tests/patch/make_patch_cases.sh" "$work/cases" -- "$build/bin/vcdiff_fuzz_test" >"$work/out" 2>&1; then
    cat "$work/out"
    echo "seed $seed failed: rerun with INSTALLER_FUZZ_SEED=$seed INSTALLER_FUZZ_ITERATIONS=$inputs"
    exit 1
  fi
  grep -E "inputs" "$work/out"
done
end=$(date +%s.%N)
awk -v n="$((inputs * seeds))" -v t="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
  'BEGIN { printf "%d inputs in %.1f s: %.0f inputs/s under the sanitizers, none crashed\n", n, t, n / t }'
