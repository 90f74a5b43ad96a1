#!/usr/bin/env bash
# Runs one Windows program under Wine: the emulator that CTest uses for every test program.
# WINEPREFIX comes from the test's environment; 64-bit programs go to wine64 directly, because
# Debian's wine script starts the 32-bit loader first. Without a display, one Xvfb is started
# for the call.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
export WINEPREFIX
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Under qemu-i386 emulation Wine's debugger, started for a crash, waits until the test's
# time-out; there a crash ends the program at once instead.
if [ "${SETUP_I386_RUN:-}" = emulated ]; then WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"; fi
loader=wine
# The PE header's machine field: 0x8664 is x64.
pe_offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$1" | tr -d ' ')
[ "$machine" = "8664" ] && loader=/usr/lib/wine/wine64
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1366x768x24" "$loader" "$@"
fi
exec "$loader" "$@"
