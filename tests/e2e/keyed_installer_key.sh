#!/usr/bin/env bash
# Makes the signing key of the keyed test installer (InstalKeyed.exe) with the native publisher
# and writes the translation unit that gives the installer its public half. The key lives in
# the build folder only and is made anew whenever the build folder is.
#
#   keyed_installer_key.sh <native publish> <out folder>
#   -> <out folder>/release.key (PEM), release.hex, release_public_keys.cpp
set -euo pipefail
publish=$1 out=$2
mkdir -p "$out"
rm -f "$out/release.key"  # keygen never overwrites a key
"$publish" keygen "$out/release.key" >"$out/release.hex"
key=$(tr -d '\r\n' <"$out/release.hex")
[[ $key =~ ^[0-9a-fA-F]{128}$ ]] || { echo "keygen printed no public key: $key" >&2; exit 1; }
cat >"$out/release_public_keys.cpp.new" <<CPP
// Written by tests/e2e/keyed_installer_key.sh: the keyed test installer's key, made for this
// build folder. Never a key a maker ships.
#include "release/release_public_keys.h"

const char* ReleasePublicKeys() { return "$key"; }
CPP
mv "$out/release_public_keys.cpp.new" "$out/release_public_keys.cpp"
