#!/usr/bin/env bash
# The main job: installs what is missing, builds the setup with its sample distribution (sealed
# into it) and runs it under Wine in a prefix of its own, driving the three wizard pages with
# the end-to-end driver and saving a screenshot of each page. Then it says what the setup did,
# from the setup's own log and the machine, not from the driver:
#
#   scripts/run-setup.sh [--language <display name>] [--windows win10|win7] [--uninstall]
#                        [--break-config] [--keep-prefix] [--desktop] [--no-build]
#                        [--dpi 96|120|144|192]
#
#   --windows       the Windows version the prefix reports to Setup.exe (default win10); the
#                   version the setup saw is read back from its log, and a difference is an error
#   --uninstall     after the installation, runs the installed uninstaller as a user would (its
#                   window, with a screenshot of each state), installs again silently and runs
#                   the uninstaller with /S, and checks after each that nothing of ours is left
#   --break-config  changes AudioConfig.cfg after the seal, as a damaged copy would: the setup
#                   must refuse the distribution, and the run reports "failed"
#   --no-build      runs what the builds hold already (the test run's builds, as .ci/run does)
#   --dpi           the display's DPI in the prefix (LogPixels; default 96, 100 %): the wizard and
#                   its screenshots at 125, 150 or 200 % scaling
#
# The last lines are the outcome: the Windows version the setup saw, the setup's exit code and
# result ("installed", "installed, restart needed", "cancelled", "failed ..."), what the
# installation left (files in the install folder, the service's state, the uninstall entry's
# version), with --uninstall "removed" or what was left, and the driver's own result on a line of
# its own. The exit code is 0 only when the setup installed (and with --uninstall, when every
# uninstall removed everything); 1 otherwise, 2 for bad arguments or a missing build.
#
# It runs the product, the 32-bit build without tests (<build>/i686/dist/Setup.exe, in the
# distribution sealed into it), wherever 32-bit programs can run (scripts/host-arch.sh):
# natively, or under qemu-i386 emulation through scripts/i386-run.sh. Only where neither is
# possible does it run the 64-bit build of the same sources (<build>/x86_64). It says which it
# ran. The driver is the 64-bit build's; it watches the 32-bit setup without debugging it (under
# Wine a 64-bit debugger gets no exceptions of a 32-bit debuggee), and the report's trace lines
# come from the setup's /LOG (the wizard then returns the exit codes of an unattended run).
#
# Everything that touches the prefix after it is made (the settings, the setup, the checks) runs
# in one process tree with one Wine server held for the whole run, and every setting is read back
# before the setup starts: written from another emulation namespace, with nothing checked, the
# Windows version was lost in some runs.
#
# With $DISPLAY the wizard appears on that display; without one it runs under Xvfb (1366x768),
# where no window manager draws frames. --desktop runs it in a Wine virtual desktop instead,
# which draws them; there Wine 8 keeps the wizard behind the background picture until the first
# page change, so the first screenshot misses it.
# Builds go to $SETUP_BUILD_DIR (default: build/ in the source tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${SETUP_BUILD_DIR:-$root/build}
usage="usage: run-setup.sh [--language <name>] [--windows win10|win7] [--uninstall] [--break-config] [--keep-prefix] [--desktop] [--no-build] [--dpi 96|120|144|192]"

if [ "${1:-}" != "--on-display" ]; then
  language=""
  windows_version=win10
  keep_prefix=0
  virtual_desktop=0
  uninstall=0
  break_config=0
  build=1
  dpi=96
  while [ $# -gt 0 ]; do
    case $1 in
      --language) language=${2:?$usage}; shift 2 ;;
      --windows) windows_version=${2:?$usage}; shift 2 ;;
      --keep-prefix) keep_prefix=1; shift ;;
      --desktop) virtual_desktop=1; shift ;;
      --uninstall) uninstall=1; shift ;;
      --break-config) break_config=1; shift ;;
      --no-build) build=0; shift ;;
      --dpi) dpi=${2:?$usage}; shift 2 ;;
      *) echo "$usage" >&2; exit 2 ;;
    esac
  done
  case $windows_version in
    win10|win7) ;;
    *) echo "run-setup.sh: --windows takes win10 or win7, not '$windows_version'" >&2; exit 2 ;;
  esac
  case $dpi in
    96|120|144|192) ;;
    *) echo "run-setup.sh: --dpi takes 96, 120, 144 or 192, not '$dpi'" >&2; exit 2 ;;
  esac
fi

wine64_bin=/usr/lib/wine/wine64
[ -x "$wine64_bin" ] || wine64_bin=$(command -v wine64 || echo wine64)

# ---- on the display, in one process tree with the prefix's one server ----

# The exit codes the setup and its uninstaller return (base/exit_codes.h), as words.
outcome_of() {  # <exit code>
  case $1 in
    0) echo installed ;;
    3010) echo "installed, restart needed (the Windows update)" ;;
    1641) echo "installed, restart started" ;;
    1602) echo cancelled ;;
    1603) echo "failed: a step failed${2:+ ($2)}" ;;
    1618) echo "failed: another setup is running" ;;
    1620) echo "failed: the distribution is incomplete or damaged" ;;
    2404) echo "failed: the audio extension's device is plugged in" ;;
    87) echo "failed: bad arguments" ;;
    206) echo "failed: the setup's path is too long" ;;
    "") echo "failed: the setup's log has no exit code" ;;
    *) echo "failed: exit code $1" ;;
  esac
}
installed() { [ "$1" = 0 ] || [ "$1" = 3010 ] || [ "$1" = 1641 ]; }

# A line of the setup's log: the text of its first (or last) "##### <prefix>... #####" line.
log_value() {  # <log> <text before the value> [last]
  local lines
  lines=$(tr -d '\r' < "$1" 2>/dev/null | sed -n "s/.*##### $2\(.*\) #####\$/\1/p")
  if [ "${3:-}" = last ]; then tail -n 1 <<< "$lines"; else head -n 1 <<< "$lines"; fi
}

screenshot() {  # <name>
  shot_count=$((shot_count + 1))
  import -window root "$shots/$shot_count-$1.png" || echo "screenshot of $1 failed" >&2
}

# Every value the run sets in the prefix, then read back: the setup starts only on settings that
# are in the server's registry.
apply_settings() {
  wine_reg add 'HKCU\Software\Wine\AppDefaults\Setup.exe' /v Version /d "$windows_version" /f /reg:64 >/dev/null
  # The display's DPI, where winecfg keeps it; read when a program starts.
  wine_reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f /reg:64 >/dev/null
  if [ "$virtual_desktop" = 1 ]; then
    wine_reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
    wine_reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1366x768 /f >/dev/null
  fi
  if [ "$windows_version" = win7 ]; then
    # Windows 7 SP1 x64 without KB3033929: the setup hands the update package to the program
    # registered for .msu files. The sample's package is a placeholder, not Microsoft's, which
    # Wine's wusa refuses; the end-to-end tests' stand-in handler takes its place and records
    # the package it was given (msu-started.txt in the run's folder, outside the prefix's C:).
    # Windows shares file associations between its two registry views; Wine keeps them apart.
    mkdir -p "$drive_c/run-setup"
    cp "$E2E_PROBE" "$drive_c/run-setup/msu-handler.exe"
    local view
    for view in 32 64; do
      wine_reg add 'HKCR\.msu' /ve /d nvqrunsetupmsu /f "/reg:$view" > /dev/null
      wine_reg add 'HKCR\nvqrunsetupmsu\shell\open\command' /ve /f "/reg:$view" \
          /d "\"C:\\run-setup\\msu-handler.exe\" record \"Z:${run//\//\\}\\msu-started.txt\" \"%1\"" > /dev/null
    done
  fi
  local got
  got=$(reg_get 64 'HKCU\Software\Wine\AppDefaults\Setup.exe' Version)
  if [ "$got" != "REG_SZ|$windows_version" ]; then
    echo "run-setup.sh: the prefix's Windows version for Setup.exe reads '$got' after it was set to $windows_version" >&2
    return 1
  fi
  got=$(reg_get 64 'HKCU\Control Panel\Desktop' LogPixels)
  if [ "${got%%|*}" != REG_DWORD ] || [ "$((${got#*|}))" != "$dpi" ]; then
    echo "run-setup.sh: the prefix's LogPixels reads '$got' after it was set to $dpi" >&2
    return 1
  fi
}

# What an installation left on the machine, as a user or a deployment tool would look.
describe_installation() {
  local files="no install folder" version state
  [ -d "$inst" ] && files="$(find "$inst" -type f | wc -l) files in $inst_win"
  version=$(reg_get 32 "$uninstall_key" DisplayVersion | cut -d'|' -f2)
  state=$(probe service Velmorix | sed 's/^SERVICE //')
  echo "Installed:   $files; service Velmorix $state; uninstall entry ${version:+version }${version:-absent}"
}

# The uninstaller of the install folder, driven through its window as a user would: the first
# screen, the press of Uninstall, the result, Close.
uninstall_in_window() {
  start_uninstaller "/LOG=$uninstall_log_win"
  uninstall_helper wait NvqUninstallForm 1005 >/dev/null || true
  screenshot uninstall-ask
  uninstall_helper click NvqUninstallForm 1005 >/dev/null || true
  uninstall_helper wait NvqUninstallForm 1006 >/dev/null || true
  screenshot uninstall-done
  uninstall_helper click NvqUninstallForm 1006 >/dev/null || true
  finish_uninstaller
  wait_for_copy_end || true
}

# After an uninstall: the prefix must be the prefix before the installation, but for what every
# uninstall leaves on purpose (tests/e2e/e2e_snapshot.sh) and the kept profile copy.
check_removed() {  # <name> <exit code>
  prefix_snapshot "$run/$1.txt"
  local before=$failures kept=()
  # The stand-in application that Finish started writes its own log beside itself when it is
  # asked to exit (test instrumentation, not the setup's); the uninstaller keeps a file it did not
  # write, and the folder that holds it.
  if [ "$(ls -A "$inst" 2>/dev/null)" = NvqAudioCenter.log ]; then
    kept=("^dir $pf_re/NVQ 7\\.1 USB Audio\$")
  fi
  expect_snapshot "$run/before.txt" "$run/$1.txt" "$1" \
      "^(dir|file) users/[^/]+/AppData/Roaming/NVQ 7\\.1 USB Audio(/|\$)" "${kept[@]}" > "$run/$1-check.txt"
  if [ "$2" = 0 ] && [ "$failures" = "$before" ]; then
    echo "Uninstall:   $1: exit code 0, removed (nothing of ours left but the kept profile copy${kept:+; the stand-in application log kept in its folder})"
  else
    failures=$((before + 1))
    echo "Uninstall:   $1: exit code $2, NOT removed:"
    sed 's/^/  /' "$run/$1-check.txt"
  fi
}

on_display() {
  # shellcheck source=tests/e2e/e2e_lib.sh
  source "$root/tests/e2e/e2e_lib.sh"
  work=$run
  export WINEPREFIX=$run/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
  # One server for the whole run: the settings, the setup and the checks all meet it.
  wineserver -p
  trap 'if [ "$keep_prefix" = 0 ]; then wineserver -k 2>/dev/null || true; fi' EXIT
  drive_c=$WINEPREFIX/drive_c
  user_dir=$(ls -d "$drive_c/users/"*/ | grep -v '/Public/$' | head -n 1)
  user_dir=${user_dir%/}
  set_case_paths
  shots=$run/screenshots
  shot_count=0
  local snaps=$run/snaps log=$run/setup-log.txt
  mkdir -p "$shots" "$snaps"

  apply_settings || return 1
  [ "$uninstall" = 1 ] && prefix_snapshot "$run/before.txt"

  local args=(--setup 'C:\NVQ Setup\Setup.exe' --report "Z:${run//\//\\}\\report.txt"
              --snap-dir "Z:${snaps//\//\\}" --timeout 280)
  [ -n "$language" ] && args+=(--language "$language")
  [ "$debug" = on ] || args+=(--debugger off --args "/LOG=Z:${log//\//\\}")
  local line page driver_status=0
  while IFS= read -r line; do
    line=${line%$'\r'}
    echo "  $line"
    if [[ $line == "SNAP "* ]]; then
      page=${line#SNAP }
      screenshot "$page"
      touch "$snaps/$page.done"
    fi
  done < <("$wine64_bin" "$E2E_DRIVER" "${args[@]}" 2>"$run/driver-stderr.log"; echo "DRIVER-EXIT $?")
  local driver_result
  driver_result=$(tr -d '\r' < "$run/report.txt" 2>/dev/null | sed -n 's/^RESULT //p' | tail -n 1)
  [ "$driver_result" = ok ] || driver_status=1
  # The trace lines come from the setup's log where the driver could not collect them.
  if [ "$debug" != on ] && [ -f "$log" ]; then
    tr -d '\r' < "$log" | sed -E '1s/^\xEF\xBB\xBF//; s/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12} /TRACE /' >> "$run/report.txt"
  fi
  sed -n 's/^TRACE //p' "$run/report.txt" > "$run/setup-trace.txt"

  local code seen step status=0
  code=$(log_value "$run/setup-trace.txt" "Exit code " last)
  seen=$(log_value "$run/setup-trace.txt" "The OS is ")
  step=$(tr -d '\r' < "$run/setup-trace.txt" | grep -oE 'Install STEP[0-9.]+ FAIL!, 0x[0-9A-Fa-f]+' | head -n 1 || true)
  echo
  echo "Report:      $run/report.txt"
  echo "Setup log:   $log"
  echo "Windows:     asked for $windows_version, the setup saw ${seen:-nothing (no such line in its log)}"
  echo "Display:     $dpi DPI ($((dpi * 100 / 96)) %)"
  if [ "$break_config" = 0 ] && [ "${seen,,}" != "$windows_version" ]; then
    echo "run-setup.sh: the setup did not see the Windows version the run asked for" >&2
    status=1
  fi
  echo "Setup:       exit code ${code:-none}: $(outcome_of "$code" "$step")"
  local process_code
  process_code=$(tr -d '\r' < "$run/report.txt" | sed -n 's/^EXIT //p' | tail -n 1)
  if [ -n "$code" ] && [ "$process_code" != "$code" ]; then
    # Under qemu-i386 the wizard's process can die in Wine's debug-output dispatch after its
    # last log line; the log's code is the setup's own.
    echo "             (the process itself ended with ${process_code:-nothing}, after its log's last line)"
  fi
  installed "$code" || status=1
  if [ -n "$code" ] && installed "$code"; then describe_installation; fi
  if [ "$windows_version" = win7 ] && [ -f "$run/msu-started.txt" ]; then
    echo "Update:      the stand-in .msu handler was started with $(tr -d '\r' < "$run/msu-started.txt" | sed -n 's/^STARTED //p')"
  fi

  if [ "$uninstall" = 1 ] && [ "$status" = 0 ]; then
    # The application that Finish started is left running: the uninstaller asks it to exit.
    uninstall_in_window
    check_removed uninstall-window "$uninstall_status"
    "$wine64_bin" "$E2E_UNINSTALL_HELPER" run 'C:\NVQ Setup\Setup.exe' /S "/LOG=Z:${run//\//\\}\\silent-setup-log.txt" \
        > "$run/silent-setup.out" 2>/dev/null || true
    code=$(tr -d '\r' < "$run/silent-setup.out" | sed -n 's/^EXIT //p')
    echo "Setup /S:    exit code ${code:-none}: $(outcome_of "$code")"
    installed "$code" || status=1
    run_uninstaller /S "/LOG=$uninstall_log_win"
    wait_for_copy_end || true
    check_removed uninstall-silent "$uninstall_status"
    [ "$failures" = 0 ] || status=1
  fi
  echo "Screenshots: $shots"
  ls -1 "$shots" | sed 's/^/  /'
  if [ "$driver_status" = 0 ]; then
    echo "Driver:      drove the wizard to its end"
  else
    echo "Driver:      did not drive the wizard to its end (${driver_result:-no result}; $run/driver-stderr.log)"
  fi
  [ "$driver_status" = 0 ] || [ "$break_config" = 1 ] || status=1
  return "$status"
}

if [ "${1:-}" = "--on-display" ]; then
  shift
  run=$1 debug=$2
  # The options travel in the environment of the wrapped process.
  language=$RUN_SETUP_LANGUAGE windows_version=$RUN_SETUP_WINDOWS keep_prefix=$RUN_SETUP_KEEP
  virtual_desktop=$RUN_SETUP_DESKTOP uninstall=$RUN_SETUP_UNINSTALL break_config=$RUN_SETUP_BREAK
  dpi=$RUN_SETUP_DPI
  on_display
  exit $?
fi

# ---- build ----
jobs=$(nproc)
configure() {  # <arch> <testing ON|OFF>
  cmake -S "$root" -B "$builds/$1" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$1-w64-mingw32.cmake" -DBUILD_TESTING="$2" >/dev/null
}
host_arch=$("$root/scripts/host-arch.sh")
if [ "$build" = 1 ]; then
  "$root/scripts/install-deps.sh"
  # Each build's distribution (target sample_dist): its Setup.exe beside the sample files, sealed
  # (and signed, where the build signs).
  if [ "$host_arch" != x86_64 ]; then
    configure i686 OFF
    cmake --build "$builds/i686" -j "$jobs" --target sample_dist
  fi
  configure x86_64 ON
  cmake --build "$builds/x86_64" -j "$jobs" --target sample_dist e2e_driver e2e_probe e2e_uninstall_helper
fi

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
tools=$builds/x86_64/tests/e2e
export E2E_DRIVER=$tools/e2e_driver.exe E2E_PROBE=$tools/e2e_probe.exe
export E2E_UNINSTALL_HELPER=$tools/e2e_uninstall_helper.exe
export E2E_SETUP=$builds/$run_build/dist/Setup.exe
for needed in "$E2E_SETUP" "$E2E_DRIVER" "$E2E_PROBE" "$E2E_UNINSTALL_HELPER"; do
  if [ ! -f "$needed" ]; then
    echo "run-setup.sh: $needed is missing; run without --no-build (or scripts/test.sh) first" >&2
    exit 2
  fi
done
# Everything that starts Wine from here on runs inside the wrapper, so that the prefix gets its
# 32-bit half and every program of it can start 32-bit ones.
in_wrap() { if [ ${#wrap[@]} -gt 0 ]; then "${wrap[@]}" "$@"; else "$@"; fi; }

# ---- a prefix of its own with the distribution in C:\NVQ Setup ----
run=$builds/run-setup
rm -rf "$run"
mkdir -p "$run"
in_wrap "$root/scripts/make-prefix.sh" "$run/prefix"
rm -rf "$run/prefix-clean"  # make-prefix's untouched copy, which only the tests use
mkdir -p "$run/prefix/drive_c/NVQ Setup"
cp -a "$builds/$run_build/dist/." "$run/prefix/drive_c/NVQ Setup/"
if [ "$break_config" = 1 ]; then
  # A changed configuration file, not sealed again: what a damaged copy looks like.
  printf 'InstallPath=C:\\Elsewhere\\\r\n' >> "$run/prefix/drive_c/NVQ Setup/AudioConfig.cfg"
  echo "AudioConfig.cfg was changed after the seal (--break-config): the setup must refuse it."
fi

export RUN_SETUP_LANGUAGE=$language RUN_SETUP_WINDOWS=$windows_version RUN_SETUP_KEEP=$keep_prefix
export RUN_SETUP_DESKTOP=$virtual_desktop RUN_SETUP_UNINSTALL=$uninstall RUN_SETUP_BREAK=$break_config
export RUN_SETUP_DPI=$dpi
status=0
if [ -n "${DISPLAY:-}" ]; then
  in_wrap "$0" --on-display "$run" "$debug" || status=$?
else
  in_wrap xvfb-run -a -s "-screen 0 1366x768x24" "$0" --on-display "$run" "$debug" || status=$?
fi
echo "The setup that ran: $builds/$run_build/dist/Setup.exe ($run_build)"
if [ "$status" = 0 ]; then echo "RUN-SETUP OK"; else echo "RUN-SETUP FAILED"; fi
exit "$status"
