#!/usr/bin/env bash
# The include rules that keep the layers stacked and every change of the install engine in its
# recorder, checked on the sources:
#   base/ includes only base/; system/ includes neither config/ nor install/; config/ includes
#   no system/ writer; install/ and system/ include nothing of the windows (app/, ui/);
#   the engine stands above its rooms: nothing in install/steps/, transaction/, journal/ or
#   distribution/ includes its face, install/engine.h;
#   in install/, only the recorder and its transaction include a system/ writer, call the
#   profile writer or a Win32 call that changes files, keys or services.
# A system/ header that is not named a reader below counts as a writer.
#
#   layer_includes.sh <source folder>
set -u
cd "${1:?usage: layer_includes.sh <source folder>}" || exit 2

readers='account|machine_facts|paths|resources|version_info|uninstall_entry|app_exit|safe_loading|sha256|content|cabinet'
recorder_files='^install/transaction/(recorder|transaction|run_journal|recovery)\.cpp:'
win32_writers='(SetFileAttributesW|CreateDirectoryW|RemoveDirectoryW|DeleteFileW|CopyFileW|MoveFileExW|WriteFile|RegCreateKeyExW|RegSetValueExW|RegDeleteValueW|RegDeleteKeyExW|RegDeleteTreeW|CreateServiceW|DeleteService|ControlService|StartServiceW|SetupDiSetDeviceRegistryPropertyW)\('
status=0

# <why> <grep output>: reports the lines that break a rule.
report() {
  [ -z "$2" ] && return
  echo "$1:"
  echo "$2"
  status=1
}
includes() { grep -rnE "^#include \"($2)" "$1" --include='*.h' --include='*.cpp' || true; }

report "base/ includes only base/" "$(includes base 'config|system|install|app|ui|payloads|tools/')"
report "system/ includes neither config/ nor install/" \
    "$(includes system 'config/|install/|app/|ui/|payloads/')"
report "config/ includes no system/ writer" \
    "$(includes config 'system/|install/|app/|ui/' | grep -vE "\"system/($readers)\.h\"")"
report "install/ includes nothing of the windows" "$(includes install 'app/|ui/|payloads/')"
rooms='install/steps install/transaction install/journal install/distribution'
# shellcheck disable=SC2086  # one argument per room
report "the engine's rooms do not include the engine" \
    "$(for room in $rooms; do includes "$room" 'install/engine\.h'; done)"
report "in install/, only the recorder includes a system/ writer" \
    "$(includes install 'system/' | grep -vE "\"system/($readers)\.h\"" | grep -vE "$recorder_files")"
report "in install/, only the recorder writes the profile copy" \
    "$(grep -rn 'WriteProfileString(' install | grep -vE "$recorder_files" || true)"
report "in install/, only the recorder changes files, keys and services" \
    "$(grep -rnE "(^|[^A-Za-z_:.>])$win32_writers" install --include='*.cpp' | grep -vE "$recorder_files" || true)"

[ "$status" -eq 0 ] && echo "layer includes: every rule holds"
exit "$status"
