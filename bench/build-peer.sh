#!/usr/bin/env bash
# Builds the NSIS peer of the setup (bench/peer.nsi) for one compression mode, packing the
# sample distribution in <dist> and the payload files that the build in <build folder> embeds
# in its Setup.exe (its SETUP_PAYLOAD_* cache variables: the 64-bit service and driver, since
# the peer is a 64-bit installer).
#
#   build-peer.sh <build folder> <dist folder> <off|zlib|lzma> <output .exe>
set -euo pipefail
usage="usage: build-peer.sh <build folder> <dist folder> <off|zlib|lzma> <output .exe>"
build=${1:?$usage} dist=${2:?$usage} mode=${3:?$usage} out=${4:?$usage}
case $mode in off | zlib | lzma) ;; *) echo "$usage" >&2; exit 2 ;; esac
payload() { sed -n "s/^SETUP_PAYLOAD_$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
args=()
for pair in DRIVER:DRIVER_X64 SERVICE:SERVICE_X64 APP:APP UNINSTALL:UNINSTALL UPDATE:UPDATE; do
  file=$(payload "${pair#*:}")
  [ -f "$file" ] || { echo "build-peer.sh: no payload file for ${pair#*:} in $build" >&2; exit 1; }
  args+=("-D${pair%%:*}=$file")
done
dist=$(cd "$dist" && pwd)
out_dir=$(mkdir -p "$(dirname "$out")" && cd "$(dirname "$out")" && pwd)
makensis -V1 -NOCD "${args[@]}" "-DDIST=$dist" "-DCOMPRESSION=$mode" \
    "-DOUT=$out_dir/$(basename "$out")" "$(dirname "$0")/peer.nsi"
