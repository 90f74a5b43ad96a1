#!/usr/bin/env bash
# Checks that the programs the product ships import only DLLs the loader never looks for in the
# program's folder: Known DLLs of Windows 7 and later, and COMCTL32 where the program's manifest
# binds it to the side-by-side common controls. Anything else named in an import table would be
# loaded, before the program's first line, from the folder it runs in (a download folder for
# Setup.exe; the install folder, or the folder of its copy, for the uninstaller) when that folder
# holds a DLL of that name.
#
#   setup_imports.sh <objdump> <Setup.exe> [<payload program folder>]
set -uo pipefail
usage="usage: setup_imports.sh <objdump> <Setup.exe> [<payload program folder>]"
objdump=${1:?$usage}
setup=${2:?$usage}
payloads=${3:-}
known=(advapi32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
       rpcrt4.dll setupapi.dll shell32.dll shlwapi.dll user32.dll ws2_32.dll)
programs=("$setup")
if [ -n "$payloads" ]; then
  while IFS= read -r -d '' program; do programs+=("$program"); done \
      < <(find "$payloads" -name '*.exe' -print0 | sort -z)
  [ "${#programs[@]}" -gt 1 ] || { echo "FAIL: no program in $payloads"; exit 1; }
fi
status=0
for program in "${programs[@]}"; do
  imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' |
            tr -d '\r')
  if [ -z "$imports" ]; then echo "FAIL: no import table read from $program"; status=1; continue; fi
  allowed=("${known[@]}")
  # The manifest is stored as text in the program's resources.
  if grep -aq 'name="Microsoft.Windows.Common-Controls"' "$program"; then
    allowed+=(comctl32.dll)
  fi
  for dll in $imports; do
    if [[ " ${allowed[*]} " == *" $dll "* ]]; then
      echo "ok:   $program $dll"
    else
      echo "FAIL: $program imports $dll"
      status=1
    fi
  done
done
exit $status
