#!/usr/bin/env bash
# Instal.exe must be a 32-bit GUI program that runs with no MinGW DLL beside it.
set -euo pipefail
exe=$1
file "$exe" | grep -q 'PE32 executable (GUI) Intel 80386' || { echo "not a PE32 i386 GUI program: $(file "$exe")"; exit 1; }
imports=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports: $(echo $imports)"
if echo "$imports" | grep -E 'libstdc|libgcc|libwinpthread|mingw'; then
  echo "Instal.exe depends on MinGW runtime DLLs"
  exit 1
fi
