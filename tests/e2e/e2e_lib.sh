# Shared pieces of the end-to-end cases (sourced by e2e_cases.sh): a fresh prefix copy per case,
# a distribution inside it, the driver run, and checks on files, registry and services.
#
# Environment (set by CTest): SETUP_TEST_PREFIX, E2E_SOURCE_DIR, E2E_DIST, E2E_GROUP_KEY,
# E2E_DRIVER, E2E_PROBE, E2E_SETUP, E2E_STANDIN, E2E_WORK, E2E_SEAL_TOOL.

failures=0
pass() { echo "ok:   $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # <description> <command...>
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

wine64_bin=/usr/lib/wine/wine64
[ -x "$wine64_bin" ] || wine64_bin=$(command -v wine64)

# A fresh copy of the run's prefix for this case; removed again when the case ends.
prepare_prefix() {  # <case>
  work=$E2E_WORK/$1
  rm -rf "$work"
  mkdir -p "$work"
  use_fresh_prefix "$work/prefix"
  trap finish_case EXIT
}

# Makes <folder> a fresh copy of the run's prefix and the one the case works in from now on (a
# case that compares two installations uses a second one). Ends the server of the previous one.
use_fresh_prefix() {  # <folder>
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; fi
  # The run's prefix must be at rest while it is copied.
  WINEPREFIX=$SETUP_TEST_PREFIX timeout 30 wineserver -w 2>/dev/null || true
  rm -rf "$1"
  cp -a "$SETUP_TEST_PREFIX" "$1"
  export WINEPREFIX=$1 WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
  # One server for the whole case. Left to itself the server exits a few seconds after its last
  # client, and a `wine reg` check that starts while it is going away can come back empty: a
  # value the setup wrote then reads as missing.
  wineserver -p
  drive_c=$WINEPREFIX/drive_c
  user_dir=$(ls -d "$drive_c/users/"*/ | grep -v '/Public/$' | head -n 1)
  user_dir=${user_dir%/}
}

finish_case() {
  local status=$?
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; fi
  if [ "$failures" -eq 0 ] && [ "$status" -eq 0 ]; then
    rm -rf "$work"
  else
    # Keep the reports and logs of a failed case (and its prefix with E2E_KEEP_PREFIX=1).
    [ "${E2E_KEEP_PREFIX:-0}" = 1 ] || rm -rf "$work"/prefix*
    echo "Reports kept in $work"
  fi
}

# The 64-bit test build of the setup sees the 64-bit Program Files; the 32-bit product, under
# WOW64, the "(x86)" one.
setup_is_x64() {
  local pe machine
  pe=$(od -An -tu4 -j60 -N4 "$E2E_SETUP" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$E2E_SETUP" | tr -d ' ')
  [ "$machine" = 8664 ]
}

win_path() {  # <unix path inside drive_c> -> C:\...
  local rel=${1#"$drive_c"}
  echo "C:${rel//\//\\}"
}

# The places of an installation in the prefix the case works in; again after a switch to
# another prefix.
set_case_paths() {
  if setup_is_x64; then pf="Program Files"; sysdir=$drive_c/windows/system32; else
    pf="Program Files (x86)"; sysdir=$drive_c/windows/syswow64; fi
  pf_re=${pf//(/\\(}; pf_re=${pf_re//)/\\)}  # the folder's name as an ERE
  inst="$drive_c/$pf/NVQ 7.1 USB Audio"
  inst_win="C:\\$pf\\NVQ 7.1 USB Audio"
  programs="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
  profile="$user_dir/AppData/Roaming/NVQ 7.1 USB Audio"
  dist=$drive_c/dist
}
software='HKLM\Software\NVQ 73xx Software'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\NVQ73xxAudioExt'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'

# Copies the sample distribution, Setup.exe sealed as the build left it, to <folder> (a unix path
# inside drive_c).
make_dist() {  # <folder>
  mkdir -p "$1"
  cp -a "$E2E_DIST/." "$1/"
}

# Seals the distribution in <folder> again, as a packager does after an edit: a case that changes
# a distribution on purpose calls it after the change, so that the setup meets the change it
# tests and not a broken seal. (A signed Setup.exe loses its signature.)
seal_dist() {  # <folder>
  "$E2E_SEAL_TOOL" "$1/Setup.exe" > "$work/seal.log" 2>&1 ||
      harness_error "setup-seal $1/Setup.exe failed: $(cat "$work/seal.log")"
}

set_cfg() {  # <dist folder> <key> <value>: replaces the key's line in AudioConfig.cfg
  sed -i "s|^$2=.*\r\$|$2=$3\r|" "$1/AudioConfig.cfg"
}
drop_cfg() {  # <dist folder> <key>: removes the key's line
  sed -i "/^$2=/d" "$1/AudioConfig.cfg"
}

set_windows_version() {  # <win10|win7|...>: what Setup.exe is told at its start
  wine_reg add 'HKCU\Software\Wine\AppDefaults\Setup.exe' /v Version /d "$1" /f /reg:64 >/dev/null
}

# wine reg answers every call with its output or its own message on standard error; a call that
# leaves neither never ran (seen under load). It is asked again, then is a harness error: a
# value is never taken as missing because reg said nothing.
wine_reg() {
  local attempt out status
  for attempt in 1 2 3; do
    status=0
    out=$("$wine64_bin" reg "$@" 2>"$work/reg.stderr") || status=$?
    if [ -n "$out" ] || [ -s "$work/reg.stderr" ]; then
      [ -z "$out" ] || printf '%s\n' "$out" | tr -d '\r'
      return "$status"
    fi
    echo "reg $*: no answer (attempt $attempt)" >> "$work/probe.stderr"
  done
  harness_error "wine reg $* gave no answer"
}

# Runs the driver on <setup> (a unix path) and leaves its report in $report. Setup.exe's own
# arguments go through the driver's --args.
#
# With E2E_TRACE_FROM_LOG=1 (32-bit programs under qemu-i386 emulation, where a debugged
# program's exceptions go wrong) the driver does not debug the setup; the setup writes its trace
# lines to its /LOG file instead (added here unless the case gives one), and they join the
# report as its TRACE lines. The setup then has an argument, so the wizard returns the exit codes
# of an unattended run rather than 0.
run_setup() {  # <setup> <name> [driver options...]
  local setup=$1 name=$2; shift 2
  report=$work/$name.report
  local status=0 options=("$@") trace_log="" i
  if [ "${E2E_TRACE_FROM_LOG:-0}" = 1 ]; then
    for i in "${!options[@]}"; do
      if [ "${options[$i]}" = --args ]; then
        if [[ ${options[$i + 1]} =~ /LOG=Z:([^ ]*) ]]; then
          trace_log=${BASH_REMATCH[1]//\\//}
        else
          trace_log=$work/$name.trace.txt
          options[$i + 1]+=" /LOG=Z:${trace_log//\//\\}"
        fi
      fi
    done
    if [ -z "$trace_log" ]; then
      trace_log=$work/$name.trace.txt
      options+=(--args "/LOG=Z:${trace_log//\//\\}")
    fi
    options+=(--debugger off)
  fi
  local attempt
  for attempt in 1 2; do
    status=0
    "$wine64_bin" "$E2E_DRIVER" --setup "$(win_path "$setup")" \
        --report "Z:${report//\//\\}" --timeout 280 "${options[@]}" > "$work/$name.log" 2>&1 ||
        status=$?
    # Exit 2 without a START line: the driver could not open its report or could not start the
    # program, which says nothing of the setup (seen once in CI, not here). Its output and
    # report go into the case's log, and the run is tried once more.
    if [ "$status" -ne 2 ] || grep -q '^START ' "$report" 2>/dev/null; then break; fi
    echo "driver ($name): no program started (attempt $attempt); driver output and report:"
    cat "$work/$name.log" "$report" 2>/dev/null | head -n 20 | sed 's/^/  | /'
  done
  if [ -n "$trace_log" ] && [ -f "$trace_log" ]; then
    tr -d '\r' < "$trace_log" | sed -E '1s/^\xEF\xBB\xBF//; s/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12} /TRACE /' >> "$report"
  fi
  echo "driver ($name) exit $status; report $report"
  driver_status=$status
}

# A setup started with --hold-at in the background: waits (at most 120 s) until the driver's
# report says it is held at its line.
wait_until_held() {  # <report>
  local i
  for i in $(seq 1 240); do
    grep -q '^HELD ' "$1" 2>/dev/null && return 0
    sleep 0.5
  done
  return 1
}

# The setup's exit code as the driver saw it; empty when it did not end.
exit_code() { sed -n 's/^EXIT //p' "$report" | tail -n 1; }
has_line() { grep -qxF -- "$1" "$report"; }
has_match() { grep -qE -- "$1" "$report"; }
lacks_match() { ! grep -qE -- "$1" "$report"; }
final_progress() { grep '^PROGRESS ' "$report" | tail -n 1 | cut -d' ' -f2; }
trace_steps() {  # the step trace lines in order, joined by spaces
  sed -n 's/^TRACE ===== Install \(STEP[0-9.]*\) =====$/\1/p' "$report" | tr '\n' ' ' | sed 's/ $//'
}
boxes() { grep -c '^BOX ' "$report" || true; }

# reg_get <view 32|64> <key> <name>: prints "TYPE|DATA", nothing when missing.
reg_get() {
  wine_reg query "$2" /v "$3" "/reg:$1" |
    sed -n "s/^    $(printf '%s' "$3" | sed 's/[][\.*^$/]/\\&/g')    \(REG_[A-Z_]*\)    \(.*\)\$/\1|\2/p" | head -n 1
}
reg_get_default() { # as reg_get but the whole key's values, "name|TYPE|DATA" per line
  wine_reg query "$2" "/reg:$1" | sed -n 's/^    \(.*\)    \(REG_[A-Z_]*\)    \(.*\)$/\1|\2|\3/p'
}
expect_reg() {  # <view> <key> <name> <type> <data>
  local got
  got=$(reg_get "$1" "$2" "$3")
  if [ "$got" = "$4|$5" ]; then pass "reg:$1 $2 \\ $3 = $4 $5"; else fail "reg:$1 $2 \\ $3: want '$4|$5', got '$got'"; fi
}
key_exists() { wine_reg query "$2" "/reg:$1" >/dev/null; }
expect_key() { check "reg:$1 key $2 exists" key_exists "$1" "$2"; }
expect_no_key() { if key_exists "$1" "$2"; then fail "reg:$1 key $2 should be absent"; else pass "reg:$1 key $2 absent"; fi; }

# A probe answers every question with a line, so no output at all means its process never ran
# (seen once in many runs, with the server up and the file in place). It is asked again, then is
# a harness error; what it said on standard error is kept with the case's reports.
probe() {
  local answer attempt
  for attempt in 1 2 3; do
    answer=$("$wine64_bin" "$E2E_PROBE" "$@" 2>>"$work/probe.stderr" | tr -d '\r')
    if [ -n "$answer" ]; then printf '%s\n' "$answer"; return 0; fi
    echo "probe $1: no answer (attempt $attempt)" >> "$work/probe.stderr"
  done
  harness_error "e2e_probe $* gave no answer"
}
expect_link() {  # <unix path of .lnk> <Windows target>
  local got
  if [ ! -f "$1" ]; then fail "shortcut $1 missing"; return; fi
  got=$(probe lnk "$(win_path "$1")")
  if [ "$got" = "LNK $2" ]; then pass "shortcut ${1#"$drive_c"} -> $2"; else fail "shortcut $1: want $2, got '$got'"; fi
}
expect_service() {  # <name> <STATE>
  local got
  got=$(probe service "$1")
  if [ "$got" = "SERVICE $2" ]; then pass "service $1 $2"; else fail "service $1: want $2, got '$got'"; fi
}
attributes() { probe attr "$(win_path "$1")" | sed -n 's/^ATTR //p'; }
# Wine keeps only the read-only bit of the attributes a program sets; FILE_ATTRIBUTE_NORMAL
# therefore shows as a file without FILE_ATTRIBUTE_READONLY (0x1).
expect_readonly() {  # <unix path> <0|1>
  local got
  got=$(attributes "$1")
  if [[ $got == 0x* ]] && [ $(( got & 1 )) -eq "$2" ]; then
    pass "read-only bit of ${1#"$drive_c"} is $2 ($got)"
  else
    fail "read-only bit of $1: want $2, attributes '$got'"
  fi
}
expect_file() { check "file ${1#"$drive_c"}" test -f "$1"; }
expect_no_path() { check "no ${1#"$drive_c"}" test ! -e "$1"; }
expect_same_file() { check "${2#"$drive_c"} is a copy of the distribution's file" cmp -s "$1" "$2"; }

# The UTF-16 or ANSI value of one INI key, as text.
ini_value() {  # <file> <key>
  local text
  if [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" = fffe ]; then
    text=$(iconv -f UTF-16 -t UTF-8 "$1")
  else
    text=$(cat "$1")
  fi
  printf '%s\n' "$text" | tr -d '\r' | sed -n "s/^$2=//p" | head -n 1
}

finish_checks() {
  if [ -e "$work/harness-errors" ]; then
    echo "harness errors (Wine gave no answer where one is certain):"
    cat "$work/harness-errors"
    failures=$((failures + 1))
  fi
  echo "$failures failed check(s)"
  [ "$failures" -eq 0 ]
}
source "$(dirname "${BASH_SOURCE[0]}")/e2e_snapshot.sh"
source "$(dirname "${BASH_SOURCE[0]}")/e2e_uninstall_lib.sh"
