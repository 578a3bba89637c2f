#!/usr/bin/env bash
# Runs one Windows program under Wine in the build's private prefix (ctest's crosscompiling
# emulator). The prefix and the display come from the session script; see session.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=${INSTALLER_BINARY_DIR:-$(cd "$(dirname "$1")/.." && pwd)}
source "$here/env.sh"
installer_wine_env "$build_dir"
exec wine "$@"
