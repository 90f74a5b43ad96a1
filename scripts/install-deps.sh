#!/usr/bin/env bash
# Installs what building and testing the setup needs on Debian 12: the MinGW-w64 cross
# compilers, CMake, Wine with its 32-bit half (so a 32-bit program runs under WOW64 in a
# 64-bit prefix), Xvfb for windows without a display, GoogleTest sources and ImageMagick for
# screenshots, Python for the benchmark table and NSIS for its peer installer, and qemu's i386
# user emulation with Wine's prelinked 32-bit loader for kernels that cannot run 32-bit
# processes themselves (scripts/i386-run.sh); the host's compiler and OpenSSL's library for the
# packager's setup-seal, osslsigncode for Authenticode signatures, and the host's clang with
# libFuzzer for the journal readers' fuzz target (tests/fuzz), and gcab, which packs the payloads
# into cabinets. Does nothing that is already in place.
set -euo pipefail

packages=(
  cmake make g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools
  googletest xvfb x11-utils imagemagick xauth openssl python3 python3-yaml
  wine wine32:i386 wine64 nsis qemu-user-static wine32-preloader:i386
  g++ libssl-dev osslsigncode clang libclang-rt-14-dev gcab clang-format git
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
