#!/usr/bin/env bash
# Builds everything and runs every test, installing what is missing first. CI runs it
# (.ci/run). Three builds:
#
#   build/i686         the product: Setup.exe as it ships (no tests, win32 thread model, LTO),
#                      signed with a throw-away certificate (build/signing)
#   build/x86_64       the same sources as 64-bit programs with tests: every test, under wine64
#   build/i686-tests   the 32-bit test programs, run where 32-bit programs can run
#                      (scripts/host-arch.sh): natively, or under qemu-i386 emulation through
#                      scripts/i386-run.sh. There the end-to-end cases run the product's
#                      Setup.exe from build/i686, driven by the 64-bit tools of build/x86_64,
#                      and the programs whose CMake entry names why they cannot run under
#                      emulation are reported as not run.
#
# Arguments go to both ctest runs (for example -R e2e_full_install). The time of each part is
# printed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${SETUP_BUILD_DIR:-$root/build}
jobs=$(nproc)
timings=()
timed() {  # <label> <command...>: runs it and notes its duration
  local label=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  timings+=("$(printf '%-28s %4d s' "$label" $((SECONDS - start)))")
  return "$status"
}

timed "install-deps" "$root/scripts/install-deps.sh"

configure_and_build() {  # <build folder> <toolchain arch> <testing ON|OFF> [cmake options...]
  local folder=$1 arch=$2 testing=$3
  shift 3
  cmake -S "$root" -B "$builds/$folder" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
        -DBUILD_TESTING="$testing" "$@" > /dev/null
  cmake --build "$builds/$folder" -j "$jobs"
}

# A throw-away certificate, made once per build folder, with which the product is signed as a
# packager's certificate would sign it: the end-to-end case signed_product checks that the signed
# Setup.exe and its payload programs verify, that its seal holds, and that it installs.
signing=$builds/signing
make_signing_certificate() {
  [ -f "$signing/signer.p12" ] && return 0
  mkdir -p "$signing"
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=NVQ73xx test signer" \
      -keyout "$signing/key.pem" -out "$signing/signer.pem" 2>/dev/null
  printf '%s' "$(head -c 24 /dev/urandom | base64)" > "$signing/password.txt"
  openssl pkcs12 -export -inkey "$signing/key.pem" -in "$signing/signer.pem" \
      -passout "file:$signing/password.txt" -out "$signing/signer.p12"
  rm "$signing/key.pem"
}
make_signing_certificate

host_arch=$("$root/scripts/host-arch.sh")
echo "32-bit programs on this machine: $host_arch"
timed "build i686 (product)" configure_and_build i686 i686 OFF \
    -DSETUP_SIGN_PKCS12="$signing/signer.p12" -DSETUP_SIGN_PASSWORD_FILE="$signing/password.txt"
timed "build x86_64 (tests)" configure_and_build x86_64 x86_64 ON
if [ "$host_arch" != x86_64 ]; then
  emulated=OFF
  [ "$host_arch" = i686-emulated ] && emulated=ON
  timed "build i686-tests" configure_and_build i686-tests i686 ON \
      -DSETUP_TESTS_UNDER_EMULATION=$emulated \
      -DSETUP_E2E_PRODUCT="$builds/i686" -DSETUP_E2E_TOOLS="$builds/x86_64/tests/e2e"
else
  echo "This kernel cannot run 32-bit programs, natively or under emulation: only the" \
       "64-bit build's tests run."
fi

# One display for each run, so that every test program of it shares one X server.
run_ctest() {  # <build folder> [wrapper...] -- [ctest arguments...]
  local folder=$1 wrapper=()
  shift
  while [ "$1" != -- ]; do wrapper+=("$1"); shift; done
  shift
  (cd "$builds/$folder" &&
   "${wrapper[@]}" xvfb-run -a -s "-screen 0 1366x768x24" \
       ctest --output-on-failure -j "$jobs" "$@")
}

status=0
timed "tests x86_64" run_ctest x86_64 -- "$@" || status=$?
if [ "$host_arch" != x86_64 ]; then
  # Under qemu's i386 emulation a Wine process now and then dies of a fault in Wine's own 32-bit
  # code (seen: "stack smashing detected" with a dump of ntdll's strings, in a test that passes
  # in a fresh prefix): a test that fails there runs once more, and both runs are in the log.
  # Natively, and in the 64-bit run, a failure is final.
  repeat=()
  [ "$host_arch" = i686-emulated ] && repeat=(--repeat until-pass:2)
  timed "tests i686 ($host_arch)" run_ctest i686-tests "$root/scripts/i386-run.sh" -- \
      "${repeat[@]}" "$@" || status=$?
fi

echo
echo "Times:"
printf '  %s\n' "${timings[@]}"
exit "$status"
