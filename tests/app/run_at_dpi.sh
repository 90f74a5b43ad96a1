#!/usr/bin/env bash
# Runs a test program in a copy of the clean prefix whose display is set to <dpi> (LogPixels,
# where winecfg keeps it), with SETUP_TEST_DPI telling the program what to expect. The copy has
# a Wine server of its own and is removed afterwards.
#   run_at_dpi.sh <dpi> <clean prefix> <work folder> <program> [arguments...]
set -euo pipefail
dpi=$1 clean=$2 work=$3/$1; shift 3
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
rm -rf "$work"
mkdir -p "$work"
# The clean prefix must be at rest while it is copied.
WINEPREFIX=$clean timeout 30 wineserver -w 2>/dev/null || true
cp -a "$clean" "$work/prefix"
export WINEPREFIX=$work/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all SETUP_TEST_DPI=$dpi
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; rm -rf "$work"' EXIT
wineserver -p
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64)
run() { if [ -z "${DISPLAY:-}" ]; then xvfb-run -a -s "-screen 0 1366x768x24" "$@"; else "$@"; fi; }
run "$wine64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
# Read back, as every setting of a prefix is: a value that did not take would test nothing.
got=$(run "$wine64" reg query 'HKCU\Control Panel\Desktop' /v LogPixels | tr -d '\r' |
      awk '$1 == "LogPixels" {print $3}')
if [ "$((got))" -ne "$dpi" ]; then
  echo "run_at_dpi: LogPixels reads '$got', not $dpi" >&2
  exit 1
fi
"$scripts/wine-exec.sh" "$@"
