#!/usr/bin/env bash
# Creates the Wine prefix of a test run once: a 64-bit prefix (so the 32-bit setup runs under
# WOW64), without the Mono and Gecko prompts, with real Desktop and Documents folders instead of
# links into the Linux home folder. Does nothing when the prefix is already complete.
#
# Beside it, <prefix-dir>-clean keeps the prefix as it was made, before any test wrote to it:
# the end-to-end tests copy that one, so that what unit tests leave in the shared prefix never
# shows up in an installation under test.
set -euo pipefail
prefix=${1:?usage: make-prefix.sh <prefix-dir>}
clean=$prefix-clean
if [ -f "$prefix/.setup-prefix-ready" ] && [ -f "$clean/.setup-prefix-ready" ]; then exit 0; fi
rm -rf "$prefix" "$clean"
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all WINEARCH=win64
run() { if [ -z "${DISPLAY:-}" ]; then xvfb-run -a "$@"; else "$@"; fi; }
run "$(dirname "$0")/wine-loader.sh" wineboot -i
wineserver -w
user_dir=$(ls -d "$prefix/drive_c/users/"*/ | grep -v '/Public/$' | head -n 1)
for folder in Desktop Documents "Start Menu"; do
  if [ -L "$user_dir/$folder" ]; then rm "$user_dir/$folder" && mkdir -p "$user_dir/$folder"; fi
done
wineserver -w
touch "$prefix/.setup-prefix-ready"
cp -a "$prefix" "$clean"
