#!/usr/bin/env bash
# Benchmarks of Setup.exe against NSIS (the installer a packager would otherwise pick) and
# against the floor (the least a program or the host can do for the same work). Builds what it
# needs, prints a table of ratios and writes it to <build>/results.md.
#
#   bench/run.sh [--runs <n>] [--install-runs <n>] [--startup-only]
#       (default 7 start-up rounds, 2 install rounds of the sample distribution; --startup-only
#       measures sizes and start-up and leaves out the installs and the bulk copies)
#
# Builds go to $BENCH_BUILD_DIR (default: build-bench in the source tree, with the test build
# and its e2e driver; build-bench-i686 and build-bench-x86_64 beside it for the product of each
# bitness, and build-bench-x86_64-off for the x86_64 product without the checks of its payloads
# and seal, which the start-up and install rounds run beside it). Not part of the tests: nothing
# here is a pass/fail check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_src=$root/bench
out=${BENCH_BUILD_DIR:-$root/build-bench}
out_i686=$out-i686
out_x64=$out-x86_64
out_x64_off=$out-x86_64-off
runs=${BENCH_RUNS:-7}
install_runs=${BENCH_INSTALL_RUNS:-2}
# The peer's builds: solid lzma is what a packager ships, off is the fair copy comparison.
nsis_modes=(lzma zlib off)

if [ "${1:-}" = "--on-display" ]; then on_display=1; shift; else on_display=0; fi
while [ "$on_display" = 0 ] && [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    --install-runs) install_runs=${2:?}; shift 2 ;;
    --startup-only) export BENCH_STARTUP_ONLY=1; shift ;;
    *) echo "usage: bench/run.sh [--runs <n>] [--install-runs <n>] [--startup-only]" >&2; exit 2 ;;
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
# <folder in drive_c>: the distribution with Setup.exe (sealed into it) and the NSIS peers, and
# beside it <folder>-off with the Setup.exe that checks neither its payloads nor a seal.
place_dist() {
  mkdir -p "$drive_c/$1" "$drive_c/$1-off"
  cp -a "$out/dist/." "$drive_c/$1/"
  cp -a "$out/dist/." "$drive_c/$1-off/"
  cp "$out_x64/app/Setup.exe" "$drive_c/$1/Setup.exe"
  "$out_x64/tools/setup-seal" "$drive_c/$1/Setup.exe" > /dev/null
  cp "$out_x64_off/app/Setup.exe" "$drive_c/$1-off/Setup.exe"
  # Beside Setup.exe, where the setup copies nothing from: no file the seal must list.
  cp "$work/nsis/Background-nsis.bmp" "$work"/nsis/peer-*.exe "$drive_c/$1/"
  local exe
  for exe in Setup.exe peer-lzma.exe peer-zlib.exe peer-off.exe; do
    "$wine64_bin" reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe" /v Version /d win10 /f /reg:64 >/dev/null 2>&1
  done
}

# The display's DPI for the programs started next (LogPixels, which a program reads as it starts).
set_dpi() {  # <dpi>
  "$wine64_bin" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
      /reg:64 >/dev/null 2>&1
}

startup_run() {  # <label> <round> <class> <windows command line>
  local line ms ws pf first
  line=$("$wine64_bin" "$work/measure.exe" start "$3" 1 "$4" | tr -d '\r' | grep '^RUN ') || {
    echo "start-up measurement of $1 failed" >&2; return 1; }
  read -r _ ms ws pf first <<< "$line"
  record "$1_ms_$2" "$ms"
  record "$1_ws_$2" "$ws"
  record "$1_pf_$2" "$pf"
  record "$1_first_$2" "$first"
}

# <label> <exe in C:\dist>: a full install by the NSIS peer, driven through its pages; its span
# and waits come from the file it writes at the end of its install section.
nsis_install_run() {
  local line wall status ws pf start end freq waited
  rm -f "$drive_c/dist/nsis-span.txt"
  line=$("$wine64_bin" "$work/measure.exe" drive "C:\\dist\\$2" | tr -d '\r' | grep '^WATCH ')
  read -r _ wall status ws pf _ <<< "$line"
  record "$1_wall_ms" "$wall"
  record "$1_ws" "$ws"
  record "$1_pf" "$pf"
  if [ "$status" = 0 ] && [ -f "$drive_c/dist/nsis-span.txt" ]; then
    record "$1_result" ok
    read -r start end freq waited < <(tr -d '\r' < "$drive_c/dist/nsis-span.txt")
    record "$1_span_ms" $(( (end - start) * 1000 / freq ))
    record "$1_worker_waits_ms" $(( waited * 1000 / freq ))
  else
    record "$1_result" failed
  fi
}

install_run() {  # <label> <folder in drive_c>: drives a full install of the distribution there
  local report=$work/$1.report line wall status ws pf
  # Every Sleep of the setup is logged with a time stamp, so that the waits it actually made
  # (fixed pauses and the service polls that did wait) can be taken off the wall time.
  "$wine64_bin" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
      /d 'KERNEL32.Sleep;KERNELBASE.Sleep;KERNEL32.SleepEx;KERNELBASE.SleepEx' /f >/dev/null 2>&1
  wineserver -w 2>/dev/null || true
  line=$(WINEDEBUG=+pid,+timestamp,+relay "$wine64_bin" "$work/measure.exe" watch Setup.exe \
           "$work/e2e_driver.exe" --setup "C:\\$2\\Setup.exe" \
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
  # Start-up: interleaved rounds in one prefix, each round starting every program once, so
  # that a busy moment of the machine falls on all of them alike.
  fresh_prefix startup
  cp "$work/floor.exe" "$drive_c/floor.exe"
  place_dist dist
  for ((round = 1; round <= runs; round++)); do
    startup_run floor "$round" BenchFloorWindow 'C:\floor.exe'
    startup_run setup "$round" TMainForm 'C:\dist\Setup.exe'
    # The same setup on a display at 200 %: what laying the wizard out at its DPI costs.
    set_dpi 192
    startup_run setup_192dpi "$round" TMainForm 'C:\dist\Setup.exe'
    set_dpi 96
    startup_run setup_off "$round" TMainForm 'C:\dist-off\Setup.exe'
    for mode in "${nsis_modes[@]}"; do
      startup_run "nsis_$mode" "$round" '#32770' "C:\\dist\\peer-$mode.exe"
    done
  done
  # One traced start of the setup and of the shipped peer, for where the time goes: DLL loads,
  # window creation and the calls that bench/trace-phases.awk picks out, with time stamps.
  # The trace slows every relayed call; its milestones are for orientation beside the rounds.
  "$wine64_bin" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d "$(printf '%s;' \
      user32.CreateWindowExW user32.ShowWindow user32.DialogBoxParamW combase.CoCreateInstance \
      advapi32.CryptAcquireContextW KERNEL32.Sleep KERNELBASE.Sleep)" /f >/dev/null 2>&1
  wineserver -w 2>/dev/null || true
  for label in setup nsis_lzma; do
    case $label in
      setup) image=Setup.exe class=TMainForm ;;
      nsis_lzma) image=peer-lzma.exe class='#32770' ;;
    esac
    line=$(WINEDEBUG=+timestamp,+pid,+loaddll,+relay "$wine64_bin" "$work/measure.exe" start \
             "$class" 1 "C:\\dist\\$image" 2>"$work/trace-$label.txt" | tr -d '\r' | grep '^RUN ') || true
    read -r _ ms _ _ first <<< "$line"
    record "${label}_trace_run_ms" "${ms:-}"
    record "${label}_trace_run_first_ms" "${first:-}"
    awk -v image="$image" -v label="$label" -f "$bench_src/trace-phases.awk" \
        "$work/trace-$label.txt" >> "$raw"
  done
  end_prefix
  [ "${BENCH_STARTUP_ONLY:-0}" = 1 ] && exit 0

  # Install work of the sample distribution: each install in a fresh copy of the clean prefix,
  # the setup and the peer's builds in turn.
  for ((round = 1; round <= install_runs; round++)); do
    fresh_prefix install_small
    place_dist dist
    install_run "small_$round" dist
    end_prefix
    fresh_prefix install_small
    place_dist dist
    install_run "small_off_$round" dist-off
    end_prefix
    for mode in "${nsis_modes[@]}"; do
      fresh_prefix install_small
      place_dist dist
      nsis_install_run "nsis_${mode}_small_$round" "peer-$mode.exe"
      end_prefix
    done
  done

  # Copies: a bulk tree of incompressible files in the skin folder, copied by the setup's STEP5
  # and packed by the peer (compression off) with the rest of the skin folder.
  for scale in 1 10; do
    files=$(( 300 * scale )); mib=$(( 20 * scale ))
    fresh_prefix "install_x$scale"
    place_dist dist
    make_tree "$drive_c/dist/Skin/bulk" "$files" "$mib"
    "$out_x64/tools/setup-seal" "$drive_c/dist/Setup.exe" > /dev/null
    bytes=$(du -sb "$drive_c/dist/Skin/bulk" | cut -f1)
    record "x${scale}_files" "$files"
    record "x${scale}_bytes" "$bytes"
    "$bench_src/build-peer.sh" "$out_x64" "$drive_c/dist" off "$work/nsis/peer-x$scale.exe"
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
    install_run "x$scale" dist
    end_prefix
    fresh_prefix "install_x$scale"
    place_dist dist
    mv "$work/nsis/peer-x$scale.exe" "$drive_c/dist/"
    nsis_install_run "nsis_x$scale" "peer-x$scale.exe"
    record "nsis_x${scale}_files" "$(find "$drive_c/Program Files/NVQ 7.1 USB Audio/Skin/bulk" -type f | wc -l)"
    end_prefix
  done
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# Build, sizes, then the Wine part under Xvfb, then the table.
# ---------------------------------------------------------------------------------------------
started=$(date +%s)
"$root/scripts/install-deps.sh"   # NSIS among them

# Two cores are shared on these machines; BENCH_JOBS sets the build's parallel jobs.
jobs=${BENCH_JOBS:-2}
# The x86_64 product twice: as it ships, and with neither check (SETUP_SEAL_DISTRIBUTION and
# SETUP_CHECK_PAYLOADS off) for what the checks cost in the same rounds.
for variant in i686 x86_64 x86_64-off; do
  arch=${variant%-off} options=()
  [ "$variant" = x86_64-off ] && options=(-DSETUP_SEAL_DISTRIBUTION=OFF -DSETUP_CHECK_PAYLOADS=OFF)
  cmake -S "$root" -B "$out-$variant" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" "${options[@]}" >/dev/null
  cmake --build "$out-$variant" -j "$jobs" --target Setup setup_seal >/dev/null
done
# The test build only for the end-to-end driver; the run-time figures are of the x86_64 product.
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" >/dev/null
cmake --build "$out" -j "$jobs" --target e2e_driver >/dev/null

rm -rf "$work"
mkdir -p "$work/nsis"
: > "$raw"
record date "$(date -u '+%Y-%m-%d %H:%M UTC')"
x86_64-w64-mingw32-gcc -O2 -municode -o "$work/measure.exe" "$bench_src/measure.c" -lpsapi
x86_64-w64-mingw32-gcc -O2 -municode -mwindows -s -o "$work/floor.exe" "$bench_src/floor.c"
i686-w64-mingw32-gcc -O2 -municode -mwindows -s -o "$work/floor-i686.exe" "$bench_src/floor.c"
cp "$out/tests/e2e/e2e_driver.exe" "$work/e2e_driver.exe"
group_key=$(sed -n 's/^SETUP_GROUP_KEY:STRING=//p' "$out_x64/CMakeCache.txt")
"$root/dist/make-dist.sh" "$out/dist" "$group_key" >/dev/null
# The peer, once per compression mode, and the skin picture for this screen size as the bitmap
# that BgImage needs.
for mode in "${nsis_modes[@]}"; do
  "$bench_src/build-peer.sh" "$out_x64" "$out/dist" "$mode" "$work/nsis/peer-$mode.exe"
done
convert "$out/dist/Skin/1366x768/Background.png" -type TrueColor "BMP3:$work/nsis/Background-nsis.bmp"

# ---- sizes ----
payload_bytes() {  # <build>: the bytes of the payloads embedded as resources, each packed
  local total=0 file
  while IFS= read -r file; do
    total=$(( total + $(stat -c %s "$file") ))
  done < <(find "$1/resources/integrity.rc.payloads" -name '*.cab')
  echo "$total"
}
for arch in i686 x86_64; do
  build=$out_x64; [ "$arch" = i686 ] && build=$out_i686
  exe=$build/app/Setup.exe
  record "size_${arch}_exe" "$(stat -c %s "$exe")"
  record "size_${arch}_payload" "$(payload_bytes "$build")"
  "$arch-w64-mingw32-strip" -o "$work/Setup-$arch-stripped.exe" "$exe"
  record "size_${arch}_stripped" "$(stat -c %s "$work/Setup-$arch-stripped.exe")"
  # Each section's size in the file (raw size, as objdump prints it): where the stub's bytes are.
  while read -r name bytes; do
    record "section_${arch}_${name#.}" "$((16#$bytes))"
  done < <("$arch-w64-mingw32-objdump" -h "$exe" | awk '$1 ~ /^[0-9]+$/ { print $2, $3 }')
done
record size_floor_i686 "$(stat -c %s "$work/floor-i686.exe")"
# The whole download: Setup.exe of each bitness with the sample distribution, sealed, zipped as
# the build ships it (dist/make-package.py's zip).
for arch in i686 x86_64; do
  build=$out_x64; [ "$arch" = i686 ] && build=$out_i686
  rm -rf "$work/download-$arch"
  cp -a "$out/dist" "$work/download-$arch"
  cp "$build/app/Setup.exe" "$work/download-$arch/Setup.exe"
  "$out_x64/tools/setup-seal" "$work/download-$arch/Setup.exe" > /dev/null
  python3 -c 'import importlib.util, sys
spec = importlib.util.spec_from_file_location("package", sys.argv[1])
package = importlib.util.module_from_spec(spec)
spec.loader.exec_module(package)
package.write_zip(sys.argv[2], sys.argv[3])' "$root/dist/make-package.py" "$work/download-$arch" \
      "$work/download-$arch.zip"
  record "size_download_$arch" "$(stat -c %s "$work/download-$arch.zip")"
done
for mode in "${nsis_modes[@]}"; do
  case $mode in
    lzma) compression='SetCompressor /SOLID lzma' ;;
    off) compression='SetCompress off' ;;
    zlib) compression='SetCompressor zlib' ;;
  esac
  # The least installer with a wizard, of each bitness: one page, one empty section; its exe is
  # the stub plus a header of a few hundred bytes.
  for target in x86-unicode amd64-unicode; do
    printf '%s\n' 'Unicode true' "Target $target" "$compression" 'Name "Bench"' \
        "OutFile \"empty-$target-$mode.exe\"" 'RequestExecutionLevel admin' 'Page instfiles' \
        'Section' 'SectionEnd' > "$work/nsis/empty-$target-$mode.nsi"
    (cd "$work/nsis" && makensis -V1 "empty-$target-$mode.nsi")
    record "size_nsis_${target%%-*}_$mode" "$(stat -c %s "$work/nsis/empty-$target-$mode.exe")"
  done
  record "size_peer_$mode" "$(stat -c %s "$work/nsis/peer-$mode.exe")"
done
record size_x86_64_setup_exe "$(stat -c %s "$out_x64/app/Setup.exe")"
record nsis_version "$(makensis -VERSION)"

# ---- under Wine ----
"$root/scripts/make-prefix.sh" "$out/prefix" >/dev/null 2>&1
wineserver -w 2>/dev/null || true
BENCH_BUILD_DIR=$out BENCH_RUNS=$runs BENCH_INSTALL_RUNS=$install_runs xvfb-run -a -s "-screen 0 1366x768x24" "$0" --on-display

# ---- the table ----
record elapsed_s $(( $(date +%s) - started ))
python3 "$bench_src/table.py" "$raw" > "$work/results.md"
cat "$work/results.md"
echo
echo "Written to $work/results.md"
