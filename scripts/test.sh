#!/usr/bin/env bash
# Builds everything and runs every test, installing what is missing first.
#
# The product is the 32-bit build (build/i686). The tests run under Wine in the architecture
# this machine's Wine can run: i686 where the kernel runs 32-bit Linux processes, otherwise a
# 64-bit build of the same sources (build/x86_64) under wine64.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${SETUP_BUILD_DIR:-$root/build}
jobs=$(nproc)
"$root/scripts/install-deps.sh"

configure_and_build() {  # <arch> <testing ON|OFF>
  cmake -S "$root" -B "$builds/$1" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$1-w64-mingw32.cmake" -DBUILD_TESTING="$2"
  cmake --build "$builds/$1" -j "$jobs"
}

test_arch=$("$root/scripts/host-arch.sh")
if [ "$test_arch" != i686 ]; then
  echo "This kernel cannot run 32-bit Linux processes: tests run as 64-bit Windows programs."
  configure_and_build i686 OFF
fi
configure_and_build "$test_arch" ON

cd "$builds/$test_arch"
if [ -z "${DISPLAY:-}" ]; then
  # One display for the whole run, so that every test program shares one Wine server.
  exec xvfb-run -a -s "-screen 0 1366x768x24" ctest --output-on-failure -j "$jobs" "$@"
fi
exec ctest --output-on-failure -j "$jobs" "$@"
