#!/usr/bin/env bash
# The main job: installs what is missing, builds the setup with its sample distribution (sealed
# into it) and runs it under Wine in a prefix of its own, driving the three wizard pages with
# the end-to-end driver and saving a screenshot of each page.
#
#   scripts/run-setup.sh [--language <display name>] [--windows <win10|win7|...>] [--keep-prefix]
#                        [--desktop]
#
# It runs the product, the 32-bit build without tests (<build>/i686/dist/Setup.exe, in the
# distribution sealed into it), wherever 32-bit programs can run (scripts/host-arch.sh):
# natively, or under qemu-i386 emulation through scripts/i386-run.sh. Only where neither is
# possible does it run the 64-bit build of the same sources (<build>/x86_64). It says which it
# ran. The driver is the 64-bit build's; it watches the 32-bit setup without debugging it (under
# Wine a 64-bit debugger gets no exceptions of a 32-bit debuggee), and the report's trace lines
# come from the setup's /LOG (the wizard then returns the exit codes of an unattended run).
#
# With $DISPLAY the wizard appears on that display; without one it runs under Xvfb (1366x768),
# where no window manager draws frames. --desktop runs it in a Wine virtual desktop instead,
# which draws them; there Wine 8 keeps the wizard behind the background picture until the first
# page change, so the first screenshot misses it.
# Builds go to $SETUP_BUILD_DIR (default: build/ in the source tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${SETUP_BUILD_DIR:-$root/build}
language=""
windows_version=win10
keep_prefix=0
virtual_desktop=0
on_display=0
[ "${1:-}" = "--on-display" ] && { on_display=1; shift; }  # internal: the part under Xvfb
while [ "$on_display" = 0 ] && [ $# -gt 0 ]; do
  case $1 in
    --language) language=${2:?}; shift 2 ;;
    --windows) windows_version=${2:?}; shift 2 ;;
    --keep-prefix) keep_prefix=1; shift ;;
    --desktop) virtual_desktop=1; shift ;;
    *) echo "usage: run-setup.sh [--language <name>] [--windows <version>] [--keep-prefix] [--desktop]" >&2; exit 2 ;;
  esac
done

wine64_bin=/usr/lib/wine/wine64
[ -x "$wine64_bin" ] || wine64_bin=$(command -v wine64 || echo wine64)

# ---- on the display: drive the wizard, one screenshot per page ----
drive() {  # <run folder> <driver> <language> <keep prefix> <debug the setup: on|off>
  local run=$1 driver=$2 choice=$3 keep=$4 debug=$5
  local shots=$run/screenshots snaps=$run/snaps
  mkdir -p "$shots" "$snaps"
  export WINEPREFIX=$run/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
  local args=(--setup 'C:\NVQ Setup\Setup.exe' --report "Z:${run//\//\\}\\report.txt"
              --snap-dir "Z:${snaps//\//\\}" --timeout 280)
  [ -n "$choice" ] && args+=(--language "$choice")
  local log=$run/setup-log.txt
  [ "$debug" = on ] || args+=(--debugger off --args "/LOG=Z:${log//\//\\}")
  local status count=0 line page
  while IFS= read -r line; do
    line=${line%$'\r'}
    echo "  $line"
    if [[ $line == "SNAP "* ]]; then
      page=${line#SNAP }
      count=$((count + 1))
      import -window root "$shots/$count-$page.png" || echo "screenshot of $page failed" >&2
      touch "$snaps/$page.done"
    fi
  done < <("$wine64_bin" "$driver" "${args[@]}" 2>"$run/driver-stderr.log"; echo "DRIVER-EXIT $?")
  status=$(grep -o 'RESULT [a-z]*' "$run/report.txt" | tail -n 1 || true)
  if [ -f "$log" ]; then
    tr -d '\r' < "$log" | sed -E '1s/^\xEF\xBB\xBF//; s/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12} /TRACE /' >> "$run/report.txt"
  fi
  if [ "$keep" = 0 ]; then wineserver -k 2>/dev/null || true; fi
  echo
  echo "Screenshots: $shots"
  ls -1 "$shots"
  echo "Report: $run/report.txt"
  [ "$status" = "RESULT ok" ]
}

if [ "$on_display" = 1 ]; then drive "$@"; exit $?; fi

# ---- build ----
"$root/scripts/install-deps.sh"
jobs=$(nproc)
configure() {  # <arch> <testing ON|OFF>
  cmake -S "$root" -B "$builds/$1" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$1-w64-mingw32.cmake" -DBUILD_TESTING="$2" >/dev/null
}

host_arch=$("$root/scripts/host-arch.sh")
# Each build's distribution (target sample_dist): its Setup.exe beside the sample files, sealed
# (and signed, where the build signs).
configure i686 OFF
cmake --build "$builds/i686" -j "$jobs" --target sample_dist
configure x86_64 ON
cmake --build "$builds/x86_64" -j "$jobs" --target sample_dist e2e_driver

wrap=()
debug=on
if [ "$host_arch" = x86_64 ]; then
  run_build=x86_64
  echo "This kernel cannot run 32-bit programs, natively or under emulation: running the" \
       "64-bit build of the same sources, $builds/x86_64/dist/Setup.exe."
else
  run_build=i686
  wrap=("$root/scripts/i386-run.sh")
  debug=off
  how="natively"
  [ "$host_arch" = i686-emulated ] && how="under qemu-i386 emulation"
  echo "Running the shipped 32-bit Setup.exe, $builds/i686/dist/Setup.exe, $how."
fi
# Everything that starts Wine from here on runs inside the wrapper, so that the prefix gets its
# 32-bit half and every program of it can start 32-bit ones.
in_wrap() { if [ ${#wrap[@]} -gt 0 ]; then "${wrap[@]}" "$@"; else "$@"; fi; }

# ---- a prefix of its own with the distribution in C:\NVQ Setup ----
run=$builds/run-setup
rm -rf "$run"
mkdir -p "$run"
in_wrap "$root/scripts/make-prefix.sh" "$run/prefix"
export WINEPREFIX=$run/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
mkdir -p "$run/prefix/drive_c/NVQ Setup"
cp -a "$builds/$run_build/dist/." "$run/prefix/drive_c/NVQ Setup/"
settings=("$wine64_bin reg add 'HKCU\Software\Wine\AppDefaults\Setup.exe' /v Version /d '$windows_version' /f /reg:64")
if [ "$virtual_desktop" = 1 ]; then
  settings+=("$wine64_bin reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f"
             "$wine64_bin reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1366x768 /f")
fi
in_wrap bash -c "$(printf '%s >/dev/null 2>&1; ' "${settings[@]}") wineserver -w 2>/dev/null || true"

driver=$builds/x86_64/tests/e2e/e2e_driver.exe
if [ -n "${DISPLAY:-}" ]; then
  in_wrap "$0" --on-display "$run" "$driver" "$language" "$keep_prefix" "$debug"
else
  in_wrap xvfb-run -a -s "-screen 0 1366x768x24" "$0" --on-display "$run" "$driver" "$language" \
      "$keep_prefix" "$debug"
fi
echo "The setup that ran: $builds/$run_build/dist/Setup.exe ($run_build)"
