#!/usr/bin/env bash
# The programs that run elevated may import known DLLs only. For any other library the loader
# searches the program's own folder first, and it resolves the import table before the program's
# first line could restrict that search; such libraries are loaded from the system folder at run
# time instead (src/framework/system_library.h). A known DLL always comes from the system.
#   check_imports.sh <program.exe>...
set -euo pipefail
# The known DLLs of Windows 7 that these programs may import (gdiplus.dll is none).
allowed="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll ws2_32.dll msvcrt.dll
shlwapi.dll comdlg32.dll imm32.dll"
status=0
for program in "$@"; do
  imports=$(i686-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  [ -n "$imports" ] || { echo "$program: no import table found"; status=1; continue; }
  echo "$(basename "$program") imports: $(echo $imports)"
  for name in $imports; do
    if ! grep -qw -- "$name" <<<"$allowed"; then
      echo "$(basename "$program") imports $name, which is no known DLL: load it with LoadSystemLibrary or SystemFunction"
      status=1
    fi
  done
done
exit $status
