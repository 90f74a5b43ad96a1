#!/usr/bin/env bash
# Benchmarks of Setup.exe against NSIS (the installer a packager would otherwise pick) and
# against the floor (the least a program or the host can do for the same work). Builds what it
# needs, prints a table of ratios and writes it to <build>/results.md.
#
#   bench/run.sh [--runs <n>]        (default 7 start-up runs per program)
#
# Builds go to $BENCH_BUILD_DIR (default: build-bench in the source tree, and build-bench-i686
# beside it for the 32-bit product). Not part of the tests: nothing here is a pass/fail check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_src=$root/bench
out=${BENCH_BUILD_DIR:-$root/build-bench}
out_i686=$out-i686
runs=${BENCH_RUNS:-7}

if [ "${1:-}" = "--on-display" ]; then on_display=1; shift; else on_display=0; fi
while [ "$on_display" = 0 ] && [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    *) echo "usage: bench/run.sh [--runs <n>]" >&2; exit 2 ;;
  esac
done

wine64_bin=/usr/lib/wine/wine64
[ -x "$wine64_bin" ] || wine64_bin=$(command -v wine64 || echo wine64)
work=$out/bench
raw=$work/raw.txt          # key=value lines, the measured figures
record() { echo "$1=$2" >> "$raw"; }
ms_now() { echo $(( $(date +%s%N) / 1000000 )); }

# ---------------------------------------------------------------------------------------------
# The part under the display (Xvfb): start-up, install and memory, all under wine64.
# ---------------------------------------------------------------------------------------------
fresh_prefix() {  # <name>: a copy of the clean prefix; sets WINEPREFIX and drive_c
  WINEPREFIX=$out/prefix-clean timeout 30 wineserver -w 2>/dev/null || true
  rm -rf "${work:?}/$1"
  cp -a "$out/prefix-clean" "$work/$1"
  export WINEPREFIX=$work/$1 WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
  drive_c=$WINEPREFIX/drive_c
}
end_prefix() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "${WINEPREFIX:?}"
}
place_dist() {  # <folder in drive_c>
  mkdir -p "$drive_c/$1"
  cp -a "$out/dist/." "$drive_c/$1/"
  cp "$out/app/Setup.exe" "$drive_c/$1/Setup.exe"
  "$wine64_bin" reg add 'HKCU\Software\Wine\AppDefaults\Setup.exe' /v Version /d win10 /f /reg:64 >/dev/null 2>&1
}

startup_runs() {  # <label> <class> <windows command line>
  local lines
  lines=$("$wine64_bin" "$work/measure.exe" start "$2" "$runs" "$3" | tr -d '\r' | grep '^RUN ') || {
    echo "start-up measurement of $1 failed" >&2; return 1; }
  echo "$lines" | awk -v l="$1" '{print l "_ms_" NR "=" $2; print l "_ws_" NR "=" $3; print l "_pf_" NR "=" $4}' >> "$raw"
}

install_run() {  # <label>: drives a full install of the distribution in C:\dist
  local report=$work/$1.report line wall status ws pf
  # Every Sleep of the setup is logged with a time stamp, so that the waits it actually made
  # (fixed pauses and the service polls that did wait) can be taken off the wall time.
  "$wine64_bin" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
      /d 'KERNEL32.Sleep;KERNELBASE.Sleep;KERNEL32.SleepEx;KERNELBASE.SleepEx' /f >/dev/null 2>&1
  wineserver -w 2>/dev/null || true
  line=$(WINEDEBUG=+pid,+timestamp,+relay "$wine64_bin" "$work/measure.exe" watch Setup.exe \
           "$work/e2e_driver.exe" --setup 'C:\dist\Setup.exe' \
           --report "Z:${report//\//\\}" --timeout 280 2>"$work/$1.relay" | tr -d '\r' | grep '^WATCH ')
  read -r _ wall status ws pf _ <<< "$line"
  record "$1_wall_ms" "$wall"
  record "$1_driver_exit" "$status"
  record "$1_ws" "$ws"
  record "$1_pf" "$pf"
  grep -q '^RESULT ok' "$report" && record "$1_result" ok || record "$1_result" failed
  # Relay lines: "<time>:<pid>:<tid>:Call KERNEL32.Sleep(<ms hex>) ret=..." and the matching
  # "...:Ret  KERNEL32.Sleep() retval=...". The install worker is the thread that makes the
  # 500 ms pause before its end message; its span runs from its first Sleep (the 100 ms before
  # the first step) to the end of that pause, and its work is the span less every Sleep it made.
  # All Sleeps of the setup process (any thread) are counted as well.
  awk '
    { split($0, f, ":"); t[NR] = f[1] + 0; p[NR] = f[2]; th[NR] = f[3]; line[NR] = $0 }
    /:Call KERNEL(32|BASE)\.Sleep\(000001f4\)/ { wpid = f[2]; wtid = f[3] }
    END {
      for (i = 1; i <= NR; i++) {
        if (p[i] != wpid) continue
        if (line[i] ~ /:Call KERNEL(32|BASE)\.Sleep(Ex)?\(/) {
          start[th[i]] = t[i]
          if (th[i] == wtid && first == "") first = t[i]
        } else if (line[i] ~ /:Ret  KERNEL(32|BASE)\.Sleep(Ex)?\(/ && (th[i] in start)) {
          d = t[i] - start[th[i]]; delete start[th[i]]
          all += d; calls++
          if (th[i] == wtid) { waits += d; last = t[i] }
        }
      }
      printf "%d %d %d %d\n", all * 1000, calls, (last - first) * 1000, waits * 1000
    }' "$work/$1.relay" > "$work/$1.sleeps"
  read -r sleep_ms sleep_calls span_ms worker_waits_ms < "$work/$1.sleeps"
  record "$1_sleep_ms" "$sleep_ms"
  record "$1_sleep_calls" "$sleep_calls"
  record "$1_span_ms" "$span_ms"
  record "$1_worker_waits_ms" "$worker_waits_ms"
}

# <folder> <files> <total MiB>: a generated tree of incompressible files
make_tree() {
  local folder=$1 files=$2 mib=$3 per i
  per=$(( mib * 1024 * 1024 / files ))
  mkdir -p "$folder"
  head -c $(( per * files )) /dev/urandom > "$folder.blob"
  for ((i = 0; i < files; i++)); do
    mkdir -p "$folder/d$(( i / 100 ))"
  done
  split -a 5 -d -b "$per" "$folder.blob" "$folder/part."
  i=0
  for f in "$folder"/part.*; do mv "$f" "$folder/d$(( i / 100 ))/f$i.bin"; i=$((i + 1)); done
  rm "$folder.blob"
}

if [ "$on_display" = 1 ]; then
  # Start-up: the floor, then the setup, each in a fresh prefix of its own (at rest between runs).
  fresh_prefix startup
  cp "$work/floor.exe" "$drive_c/floor.exe"
  startup_runs floor BenchFloorWindow 'C:\floor.exe'
  place_dist dist
  startup_runs setup TMainForm 'C:\dist\Setup.exe'
  end_prefix

  # Install work: the sample distribution (small), then with a bulk tree in the skin folder.
  fresh_prefix install_small
  place_dist dist
  install_run small
  end_prefix

  for scale in 1 10; do
    files=$(( 300 * scale )); mib=$(( 20 * scale ))
    fresh_prefix "install_x$scale"
    place_dist dist
    make_tree "$drive_c/dist/Skin/bulk" "$files" "$mib"
    bytes=$(du -sb "$drive_c/dist/Skin/bulk" | cut -f1)
    record "x${scale}_files" "$files"
    record "x${scale}_bytes" "$bytes"
    # The floor: the host copying the same tree on the same file system, page cache as warm.
    sync
    t0=$(ms_now); cp -r "$drive_c/dist/Skin/bulk" "$work/cp-floor"; t1=$(ms_now)
    rm -rf "$work/cp-floor"
    record "x${scale}_cp_ms" $(( t1 - t0 ))
    # The floor under Wine: its own xcopy (CopyFileW per file) of the same tree, less the start
    # of a Wine program that does nothing.
    "$wine64_bin" cmd /c exit >/dev/null 2>&1   # the first program of the prefix starts Wine
    t0=$(ms_now); "$wine64_bin" cmd /c exit >/dev/null 2>&1; t1=$(ms_now)
    record "x${scale}_winestart_ms" $(( t1 - t0 ))
    t0=$(ms_now)
    "$wine64_bin" xcopy 'C:\dist\Skin\bulk' 'C:\xcopy-floor\' /E /I /Q /Y >/dev/null 2>&1
    t1=$(ms_now)
    record "x${scale}_xcopy_ms" $(( t1 - t0 ))
    record "x${scale}_xcopy_files" "$(find "$drive_c/xcopy-floor" -type f | wc -l)"
    rm -rf "$drive_c/xcopy-floor"
    install_run "x$scale"
    end_prefix
  done
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# Build, sizes, then the Wine part under Xvfb, then the table.
# ---------------------------------------------------------------------------------------------
started=$(date +%s)
"$root/scripts/install-deps.sh"
if ! command -v makensis >/dev/null; then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq nsis ||
    { "${sudo_cmd[@]}" apt-get update -qq && DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq nsis; }
fi

jobs=$(nproc)
cmake -S "$root" -B "$out_i686" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" >/dev/null
cmake --build "$out_i686" -j "$jobs" --target Setup >/dev/null
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" >/dev/null
cmake --build "$out" -j "$jobs" --target Setup e2e_driver >/dev/null

rm -rf "$work"
mkdir -p "$work"
: > "$raw"
record date "$(date -u '+%Y-%m-%d %H:%M UTC')"
x86_64-w64-mingw32-gcc -O2 -municode -o "$work/measure.exe" "$bench_src/measure.c" -lpsapi
x86_64-w64-mingw32-gcc -O2 -municode -mwindows -s -o "$work/floor.exe" "$bench_src/floor.c"
i686-w64-mingw32-gcc -O2 -municode -mwindows -s -o "$work/floor-i686.exe" "$bench_src/floor.c"
cp "$out/tests/e2e/e2e_driver.exe" "$work/e2e_driver.exe"
group_key=$(sed -n 's/^SETUP_GROUP_KEY:STRING=//p' "$out/CMakeCache.txt")
"$root/dist/make-dist.sh" "$out/dist" "$group_key" >/dev/null

# ---- sizes ----
payload_bytes() {  # <build>: the bytes of the payload files embedded as resources
  local total=0 file
  while IFS= read -r file; do
    total=$(( total + $(stat -c %s "$file") ))
  done < <(sed -n 's/^SETUP_PAYLOAD_[A-Z0-9_]*:[A-Z]*=//p' "$1/CMakeCache.txt")
  echo "$total"
}
for arch in i686 x86_64; do
  build=$out; [ "$arch" = i686 ] && build=$out_i686
  exe=$build/app/Setup.exe
  record "size_${arch}_exe" "$(stat -c %s "$exe")"
  record "size_${arch}_payload" "$(payload_bytes "$build")"
  "$arch-w64-mingw32-strip" -o "$work/Setup-$arch-stripped.exe" "$exe"
  record "size_${arch}_stripped" "$(stat -c %s "$work/Setup-$arch-stripped.exe")"
done
record size_floor_i686 "$(stat -c %s "$work/floor-i686.exe")"
mkdir -p "$work/nsis"
for mode in lzma off zlib; do
  case $mode in
    lzma) compression='SetCompressor /SOLID lzma' ;;
    off) compression='SetCompress off' ;;
    zlib) compression='SetCompressor zlib' ;;
  esac
  # The least installer with a wizard: one page, one empty section; its exe is the stub plus a
  # header of a few hundred bytes.
  printf '%s\n' 'Unicode true' "$compression" 'Name "Bench"' "OutFile \"$mode.exe\"" \
      'RequestExecutionLevel admin' 'Page instfiles' 'Section' 'SectionEnd' > "$work/nsis/$mode.nsi"
  (cd "$work/nsis" && makensis -V1 "$mode.nsi")
  record "size_nsis_$mode" "$(stat -c %s "$work/nsis/$mode.exe")"
done
record nsis_version "$(makensis -VERSION)"

# ---- under Wine ----
"$root/scripts/make-prefix.sh" "$out/prefix" >/dev/null 2>&1
wineserver -w 2>/dev/null || true
BENCH_BUILD_DIR=$out BENCH_RUNS=$runs xvfb-run -a -s "-screen 0 1366x768x24" "$0" --on-display

# ---- the table ----
record elapsed_s $(( $(date +%s) - started ))
python3 "$bench_src/table.py" "$raw" > "$work/results.md"
cat "$work/results.md"
echo
echo "Written to $work/results.md"
