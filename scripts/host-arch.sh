#!/usr/bin/env bash
# Tells which Windows programs Wine can run on this machine:
#
#   i686            the kernel runs 32-bit Linux processes (so Wine's 32-bit loader) itself
#   i686-emulated   it does not, but scripts/i386-run.sh runs them under qemu-i386 emulation
#                   (a private user namespace with its own binfmt_misc; Linux 6.7 or later)
#   x86_64          64-bit programs only: the tests run a 64-bit build of the same sources
#
# host-arch.sh --native-i386 answers with its exit status alone whether the kernel runs 32-bit
# processes itself. Inside scripts/i386-run.sh the answer is i686.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ld32=/lib/ld-linux.so.2

native_i386() { [ -x "$ld32" ] && "$ld32" --version >/dev/null 2>&1; }

if [ "${1:-}" = --native-i386 ]; then
  [ -z "${SETUP_I386_RUN:-}" ] && native_i386
  exit
fi
if [ -n "${SETUP_I386_RUN:-}" ] || native_i386; then
  echo i686
elif [ -x "$ld32" ] && command -v qemu-i386-static >/dev/null 2>&1 &&
     timeout 60 "$here/i386-run.sh" "$ld32" --version >/dev/null 2>&1; then
  echo i686-emulated
else
  echo x86_64
fi
