#!/usr/bin/env bash
# Checks the PE headers of every program the product ships: Setup.exe and each program under the
# payload folder (the uninstaller, the device services of both bitnesses, the applications).
# Each must have ASLR with its relocations kept (DYNAMIC_BASE, a base relocation table, not
# "relocations stripped"), DEP (NX_COMPAT) and TERMINAL_SERVER_AWARE; a 64-bit one
# HIGH_ENTROPY_VA; a 32-bit one NO_SEH, and then no code that puts an SEH frame on the chain at
# fs:0 (its handler would be refused by the loader). The flags come from cmake/hardening.cmake:
# a build change that drops one fails here.
#
#   pe_hardening.sh <objdump reading PE32 and PE32+> <Setup.exe> <payload program folder>
set -uo pipefail
usage="usage: pe_hardening.sh <objdump> <Setup.exe> <payload program folder>"
objdump=${1:?$usage}
setup=${2:?$usage}
payloads=${3:?$usage}
status=0
fail() { echo "FAIL: $*"; status=1; }

programs=("$setup")
while IFS= read -r -d '' program; do programs+=("$program"); done \
    < <(find "$payloads" -name '*.exe' -print0 | sort -z)
# A folder that lost a program must not pass by checking fewer.
for name in Setup.exe NvqUninstall.exe Velmorix.exe NvqAudioApp.exe; do
  printf '%s\n' "${programs[@]}" | grep -q "/$name\$" || fail "no $name to check"
done

for program in "${programs[@]}"; do
  if ! headers=$("$objdump" -p "$program" 2>&1); then
    fail "$program: no headers read"
    continue
  fi
  magic=$(sed -n 's/^Magic[[:space:]]*\([0-9a-fA-F]*\).*/\1/p' <<< "$headers")
  flags=$(sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' <<< "$headers" |
          tr -s '[:space:]' ' ')
  # objdump's names; it calls TERMINAL_SERVER_AWARE "TERMINAL_SERVICE_AWARE".
  required=(DYNAMIC_BASE NX_COMPAT TERMINAL_SERVICE_AWARE)
  case $magic in
    010b) required+=(NO_SEH) ;;
    020b) required+=(HIGH_ENTROPY_VA) ;;
    *) fail "$program: not a PE32 or PE32+ image (magic '$magic')"; continue ;;
  esac
  for flag in "${required[@]}"; do
    if [[ " $flags " == *" $flag "* ]]; then
      echo "ok:   $program $flag"
    else
      fail "$program lacks $flag"
    fi
  done
  relocations=$(sed -n 's/^Entry 5 [0-9a-fA-F]* \([0-9a-fA-F]*\) Base Relocation Directory.*/\1/p' \
                    <<< "$headers")
  if [ -n "$relocations" ] && [ $((16#$relocations)) -gt 0 ] &&
     ! sed -n '/^Characteristics/,/^$/p' <<< "$headers" | grep -q 'relocations stripped'; then
    echo "ok:   $program relocations ($((16#$relocations)) bytes)"
  else
    fail "$program has no relocations"
  fi
  if [ "$magic" = 010b ]; then
    frames=$("$objdump" -d "$program" | grep -cE 'mov +%[a-z]+,%fs:0x0$')
    if [ "$frames" -eq 0 ]; then
      echo "ok:   $program registers no SEH frame"
    else
      fail "$program puts $frames SEH frame(s) on the chain but is NO_SEH"
    fi
  fi
done
exit $status
