#!/usr/bin/env bash
# Makes the HTTPS tests' certificates (tests/support/make_test_certificates.sh) into <work>/certs
# and runs a command with INSTALLER_TEST_CERTS, that folder as a Windows path.
#
#   https_fixture.sh <work folder> -- <command...>
set -euo pipefail
work=$1
shift
[ "${1:-}" = "--" ] && shift
root=$(cd "$(dirname "$0")/../.." && pwd)

source "$root/tools/wine/env.sh"
installer_wine_env "${INSTALLER_BINARY_DIR:?set by ctest}"

bash "$root/tests/support/make_test_certificates.sh" "$work/certs"
INSTALLER_TEST_CERTS=$(winepath -w "$work/certs")
export INSTALLER_TEST_CERTS
exec "$@"
