#!/usr/bin/env bash
# The project's test command: installs what is missing, builds the portable core natively (with
# sanitizers), the optimised publisher makers run, and everything for Windows, and runs every
# test, the Windows ones under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash tools/setup.sh

cmake --preset host >/dev/null
cmake --build --preset host
ctest --preset host

cmake --preset publisher >/dev/null
cmake --build --preset publisher

cmake --preset windows >/dev/null
cmake --build --preset windows

source tools/wine/session.sh
trap installer_session_stop EXIT
installer_session_start "$root/build/windows"
ctest --preset windows
