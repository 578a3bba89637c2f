#!/usr/bin/env bash
# Writes the module-definition file of a marker library: every export of the system library
# `name`, forwarded to the system folder's copy by its full path (a forwarder that named the
# library alone would find the marker itself, which is loaded under that name).
#   marker_exports.sh <name> <nm> <import library or "-"> <exports list or "-"> <out.def>
# The export names come from MinGW's import library (its "__imp_" symbols, without the stdcall
# suffix), or from a list of names, one a line, for a library that has none.
set -euo pipefail
name=$1 nm=$2 import_library=$3 exports_list=$4 out=$5
if [ "$exports_list" != "-" ]; then
  names=$(grep -v '^#' "$exports_list")
else
  names=$("$nm" -g "$import_library" | sed -n 's/^.* I __imp__\(.*\)$/\1/p' | sed 's/@[0-9]*$//')
fi
{
  echo "LIBRARY $name.dll"
  echo "EXPORTS"
  echo "$names" | sort -u | while read -r export; do
    [ -n "$export" ] && echo "  $export = \"C:\\windows\\system32\\$name.$export\""
  done
} > "$out.partial"
mv "$out.partial" "$out"
