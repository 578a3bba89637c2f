# Sourced by the benchmarks that run programs of their own under Wine, after they set `root`:
# makes $work (a scratch folder) and $wine_build (INSTALLER_BENCH_BUILD's prefix, or one made in
# $work, about 20 s), and at exit stops the Wine session and removes $work.
#
#   source "$root/bench/scratch_session.sh" <name>
work=$(mktemp -d "/tmp/$1.XXXXXX")
wine_build=${INSTALLER_BENCH_BUILD:-$work/wine}
mkdir -p "$wine_build"

source "$root/tools/wine/session.sh"
bench_cleanup() {
  installer_session_stop
  rm -rf "$work"
}
trap bench_cleanup EXIT
