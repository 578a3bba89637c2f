#!/usr/bin/env bash
# Publishes two releases of the sample product with the native publisher, the second with patches
# from the first (tests/support/sample_update.py makes them), then runs a command. The command
# gets INSTALLER_TEST_PATCH_INSTALL, the work folder as a Windows path, holding product-1/ and
# product-2/ and served/, the download hosts' tree: r1/, r2/ and update-r1.ini, update-r2.ini,
# the update.ini the publisher wrote for each; the test puts one in place as update.ini.
#
#   patch_install_fixture.sh <native publish> <product folder> <work folder> -- <command...>
set -euo pipefail
publish=$1 product=$2 work=$3
shift 3
[ "${1:-}" = "--" ] && shift
root=$(cd "$(dirname "$0")/../.." && pwd)

source "$root/tools/wine/env.sh"
installer_wine_env "${INSTALLER_BINARY_DIR:?set by ctest}"

rm -rf "$work"
served=$work/served
mkdir -p "$served"
python3 "$root/tests/support/sample_update.py" "$product" "$work"
"$publish" "$work/product-1" "$served" --folder r1 --version 1.0.0 >/dev/null
mv "$served/update.ini" "$served/update-r1.ini"
"$publish" "$work/product-2" "$served" --folder r2 --version 2.0.0 --patch-from "$served/r1" >/dev/null
mv "$served/update.ini" "$served/update-r2.ini"
grep -q '^Patches=1' "$served/update-r2.ini"

INSTALLER_TEST_PATCH_INSTALL=$(winepath -w "$work")
export INSTALLER_TEST_PATCH_INSTALL
exec "$@"
