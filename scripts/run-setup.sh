#!/usr/bin/env bash
# The main job: installs what is missing, builds the setup, lays Setup.exe beside the sample
# distribution and runs it under Wine in a prefix of its own, driving the three wizard pages with
# the end-to-end driver and saving a screenshot of each page.
#
#   scripts/run-setup.sh [--language <display name>] [--windows <win10|win7|...>] [--keep-prefix]
#                        [--desktop]
#
# The product is the 32-bit build (<build>/i686, with its distribution in <build>/i686/dist).
# Where this kernel cannot run 32-bit Linux processes (scripts/host-arch.sh), the run uses the
# 64-bit build of the same sources. With $DISPLAY the wizard appears on that display; without
# one it runs under Xvfb (1366x768), where no window manager draws frames. --desktop runs it in a
# Wine virtual desktop instead, which draws them; there Wine 8 keeps the wizard behind the
# background picture until the first page change, so the first screenshot misses it.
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
drive() {  # <run folder> <arch build> <language> <keep prefix>
  local run=$1 build=$2 choice=$3 keep=$4
  local shots=$run/screenshots snaps=$run/snaps
  mkdir -p "$shots" "$snaps"
  export WINEPREFIX=$run/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
  local args=(--setup 'C:\NVQ Setup\Setup.exe' --report "Z:${run//\//\\}\\report.txt"
              --snap-dir "Z:${snaps//\//\\}" --timeout 280)
  [ -n "$choice" ] && args+=(--language "$choice")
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
  done < <("$wine64_bin" "$build/tests/e2e/e2e_driver.exe" "${args[@]}" 2>"$run/driver-stderr.log"; echo "DRIVER-EXIT $?")
  status=$(grep -o 'RESULT [a-z]*' "$run/report.txt" | tail -n 1 || true)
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
group_key() { sed -n 's/^SETUP_GROUP_KEY:STRING=//p' "$builds/$1/CMakeCache.txt"; }

run_arch=$("$root/scripts/host-arch.sh")
if [ "$run_arch" != i686 ]; then
  configure i686 OFF
  cmake --build "$builds/i686" -j "$jobs" --target Setup
fi
configure "$run_arch" ON
cmake --build "$builds/$run_arch" -j "$jobs" --target Setup e2e_driver
# The product's distribution: the 32-bit Setup.exe beside the sample files.
"$root/dist/make-dist.sh" "$builds/i686/dist" "$(group_key i686)" "$builds/i686/app/Setup.exe"

# ---- a prefix of its own with the distribution in C:\NVQ Setup ----
run=$builds/run-setup
rm -rf "$run"
mkdir -p "$run"
"$root/scripts/make-prefix.sh" "$run/prefix"
export WINEPREFIX=$run/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
"$root/dist/make-dist.sh" "$run/prefix/drive_c/NVQ Setup" "$(group_key "$run_arch")" \
    "$builds/$run_arch/app/Setup.exe"
"$wine64_bin" reg add 'HKCU\Software\Wine\AppDefaults\Setup.exe' /v Version /d "$windows_version" /f /reg:64 >/dev/null 2>&1
if [ "$run_arch" != i686 ]; then
  echo "This kernel cannot run 32-bit Linux processes: running the 64-bit build of the setup."
fi

if [ -n "${DISPLAY:-}" ]; then
  drive "$run" "$builds/$run_arch" "$language" "$keep_prefix"
else
  if [ "$virtual_desktop" = 1 ]; then
    "$wine64_bin" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$wine64_bin" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1366x768 /f >/dev/null 2>&1
  fi
  wineserver -w 2>/dev/null || true
  xvfb-run -a -s "-screen 0 1366x768x24" "$0" --on-display "$run" "$builds/$run_arch" "$language" "$keep_prefix"
fi
