#!/usr/bin/env bash
# Checks that Setup.exe imports only DLLs the loader never looks for in the program's folder:
# Known DLLs of Windows 7 and later, and COMCTL32, which the manifest binds to the side-by-side
# common controls. Anything else named in the import table would be loaded, before the setup's
# first line, from a download folder that holds a DLL of that name.
#
#   setup_imports.sh <objdump> <Setup.exe>
set -uo pipefail
objdump=${1:?usage: setup_imports.sh <objdump> <Setup.exe>}
setup=${2:?usage: setup_imports.sh <objdump> <Setup.exe>}
allowed=(advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
         oleaut32.dll rpcrt4.dll setupapi.dll shell32.dll shlwapi.dll user32.dll ws2_32.dll)
imports=$("$objdump" -p "$setup" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | tr -d '\r')
if [ -z "$imports" ]; then echo "FAIL: no import table read from $setup"; exit 1; fi
status=0
for dll in $imports; do
  if [[ " ${allowed[*]} " == *" $dll "* ]]; then echo "ok:   $dll"; else echo "FAIL: $dll is imported"; status=1; fi
done
exit $status
