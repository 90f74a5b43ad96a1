#!/usr/bin/env bash
# Runs a command with 32-bit Linux programs enabled, so that Wine's 32-bit loader, and with it
# every 32-bit Windows program, runs in the command and all its children:
#
#   scripts/i386-run.sh [--large-address-space] CMD...
#
# Where the kernel runs 32-bit processes itself, CMD runs as it is. Elsewhere (kernels built
# without 32-bit emulation) CMD runs in a private user and mount namespace in which qemu-i386
# user emulation is registered for i386 ELF files in that namespace's own binfmt_misc (Linux 6.7
# and later give each user namespace its own); nothing changes outside it. This works as root
# and as a normal user wherever unprivileged user namespaces are allowed.
#
# Under emulation a 32-bit process can reserve only about 122 MB of address space: qemu reserves
# the span between the segments of Wine's preloader, whose first segment lies low. With
# --large-address-space a copy of the preloader whose first segment is moved near its second
# one is mounted over the original inside the namespace, which gives about 1.9 GB. Each 32-bit
# process then starts a little slower, so it is only for the commands that need it.
#
# Inside, SETUP_I386_RUN is "native" or "emulated", and scripts/host-arch.sh answers i686.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

large=0
if [ "${1:-}" = --large-address-space ]; then large=1; shift; fi
if [ "${1:-}" = --inside ]; then
  shift
  # ---- inside the namespace: register the emulator, then run the command ----
  binfmt=/proc/sys/fs/binfmt_misc
  mount -t binfmt_misc binfmt_misc "$binfmt"
  # i386 ELF executables and shared objects (class 1, little-endian, machine 3), written as the
  # \x escapes binfmt_misc decodes itself.
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf ':qemu-i386:M::%s:%s:%s:F' "$magic" "$mask" "$SETUP_I386_QEMU" > "$binfmt/register"
  if [ "$large" = 1 ]; then
    preloader=/usr/lib/wine/wine-preloader
    moved=$(mktemp "${TMPDIR:-/tmp}/wine-preloader.XXXXXX")
    cp "$preloader" "$moved"
    # The first program header's virtual and physical address: 0x08048000 -> 0x7d3ff000.
    printf '\x00\xf0\x3f\x7d\x00\xf0\x3f\x7d' | dd of="$moved" bs=1 seek=60 count=8 conv=notrunc status=none
    mount --bind "$moved" "$preloader"
    rm -f "$moved"  # the mount keeps it for the namespace's life
  fi
  export SETUP_I386_RUN=emulated
  exec "$@"
fi

[ $# -gt 0 ] || { echo "usage: i386-run.sh [--large-address-space] CMD..." >&2; exit 2; }
if [ -n "${SETUP_I386_RUN:-}" ]; then exec "$@"; fi  # already enabled
if "$here/host-arch.sh" --native-i386; then
  SETUP_I386_RUN=native exec "$@"
fi
qemu=$(command -v qemu-i386-static || true)
if [ -z "$qemu" ]; then
  echo "i386-run.sh: this kernel cannot run 32-bit processes and qemu-i386-static is missing" \
       "(scripts/install-deps.sh installs it)" >&2
  exit 127
fi
export SETUP_I386_QEMU=$qemu
args=(--inside "$@")
[ "$large" = 0 ] || args=(--large-address-space "${args[@]}")
exec unshare --user --map-root-user --mount --propagation private bash "$0" "${args[@]}"
