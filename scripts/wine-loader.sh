#!/usr/bin/env bash
# Runs a Wine built-in program (wineboot, reg, ...) with the loader this machine can run.
here=$(dirname "$0")
if [ "$("$here/host-arch.sh")" = i686 ]; then exec wine "$@"; fi
exec /usr/lib/wine/wine64 "$@"
