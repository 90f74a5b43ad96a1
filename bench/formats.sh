#!/usr/bin/env bash
# The candidate formats for the payloads a build embeds, on that build's payload files: the
# stored size of each (a cabinet with MSZIP as gcab writes it, a zlib stream at level 9, and
# xz's LZMA2 at -9e for what LZMA would give) and the decode time under wine64 of the two whose
# decoder the setup could use (cabinet.dll; a static zlib). Not part of the tests.
#
#   bench/formats.sh <build folder> [<rounds>]
set -euo pipefail
build=${1:?usage: bench/formats.sh <build folder> [<rounds>]}
rounds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
wine64_bin=/usr/lib/wine/wine64
[ -x "$wine64_bin" ] || wine64_bin=$(command -v wine64 || echo wine64)
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-gcc -O2 -municode -o "$work/decode.exe" "$here/decode.c" -static -lz

printf '| payload | bytes | cabinet, MSZIP | zlib -9 | xz -9e (LZMA2) | decode cab (ms) | decode zlib (ms) |\n'
printf '|---|---|---|---|---|---|---|\n'
declare -A seen=()
n=0
totals=(0 0 0 0)
distinct=(0 0 0 0)
while IFS= read -r file; do
  name=$(basename "$file")
  n=$((n + 1))
  mkdir -p "$work/$n"
  gcab -c -z -n "$work/$n/p.cab" "$file" >/dev/null
  python3 -c 'import sys, zlib; open(sys.argv[2], "wb").write(zlib.compress(open(sys.argv[1], "rb").read(), 9))' \
      "$file" "$work/$n/p.zlib"
  xz -9e -k -c "$file" > "$work/$n/p.xz"
  sizes=("$(stat -c %s "$file")" "$(stat -c %s "$work/$n/p.cab")" "$(stat -c %s "$work/$n/p.zlib")"
         "$(stat -c %s "$work/$n/p.xz")")
  cab_ms=$("$wine64_bin" "$work/decode.exe" "$rounds" cab "$(windows_path "$work/$n/p.cab")" 2>/dev/null | tr -d '\r' | awk '{print $5}')
  zlib_ms=$("$wine64_bin" "$work/decode.exe" "$rounds" zlib "$(windows_path "$work/$n/p.zlib")" 2>/dev/null | tr -d '\r' | awk '{print $5}')
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$name" "${sizes[@]}" "$cab_ms" "$zlib_ms"
  digest=$(sha256sum "$file" | cut -d' ' -f1)
  for i in 0 1 2 3; do totals[$i]=$(( totals[i] + sizes[i] )); done
  if [ -z "${seen[$digest]+x}" ]; then
    for i in 0 1 2 3; do distinct[$i]=$(( distinct[i] + sizes[i] )); done
  fi
  seen[$digest]=1
done < <(sed -n 's/^SETUP_PAYLOAD_[A-Z0-9_]*:[A-Z]*=//p' "$build/CMakeCache.txt" | sort)
printf '| all payloads | %s | %s | %s | %s | | |\n' "${totals[@]}"
printf '| distinct files only | %s | %s | %s | %s | | |\n' "${distinct[@]}"
