# The installation as a transaction (sourced by e2e_cases.sh): a run that fails or is cancelled
# leaves the prefix as it was before, apart from what the wizard writes when it is shown.

# The prefix as a comparable list: every folder, every file with its size and modification time
# (to the millisecond: Wine keeps a copied file's time to the microsecond), the registry below
# HKLM\Software (both views), the services and HKCU\Software, and the device service's state.
# Left out: the temporary folders, Wine's own keys and its desktop entries for shortcuts, the
# stand-in service program's log of its runs, the empty Run and Uninstall keys a new Wine prefix
# lacks (Windows always has them), and what the wizard writes when it is shown (the device-ID
# groups, the audio defaults and the profile copy), which a rollback keeps.
prefix_state() {  # <out folder>
  local out=$1
  mkdir -p "$out"
  (cd "$drive_c" && {
      find . -type d ! -path './users/*/Temp*' ! -path './windows/temp*' \
          ! -path './users/*/AppData/Roaming/NVQ 7.1 USB Audio*' -printf 'd %P\n'
      find . -type f ! -path './users/*/Temp/*' ! -path './windows/temp/*' \
          ! -path './users/*/AppData/Roaming/NVQ 7.1 USB Audio/*' ! -name '*.desktop' \
          ! -name Velmorix.log -printf 'f %P %s %T@\n' | sed -E 's/(\.[0-9]{3})[0-9]*$/\1/'
    } | LC_ALL=C sort) > "$out/tree"
  local key file
  for key in 'HKLM\Software' 'HKLM\System\CurrentControlSet\Services' 'HKCU\Software'; do
    file=$out/$(echo "$key" | tr '\\ ' '__').reg
    "$wine64_bin" reg export "$key" "$(win_path "$drive_c")\\export.reg" /reg:64 /y > /dev/null 2>&1
    iconv -f UTF-16 -t UTF-8 "$drive_c/export.reg" | tr -d '\r' |
        awk '/^\[/ { skip = ($0 ~ /NVQ (USB|HID) DeviceId Group|NVQ 73xx Software|\\Software\\Wine\\/) }
             /^\[.*\\CurrentVersion\\(Run|Uninstall)\]$/ || /^$/ { next }
             !skip' > "$file"
    rm -f "$drive_c/export.reg"
  done
  probe service Velmorix > "$out/service"
}

# Compares two prefix_state folders and shows what differs.
expect_same_state() {  # <before> <after> <what>
  if diff -r "$1" "$2"; then pass "$3: the prefix is as it was"; else fail "$3: the prefix differs"; fi
}

# The setup's own values of the device service are gone with it; the audio defaults stay.
expect_no_service_values() {
  local count
  count=$(reg_get_default 32 "$software" | grep -c 'PrivilegeExecution' || true)
  check "no command values of the device service" [ "$count" -eq 0 ]
}

case_rollback_steps() {
  # A first installation that fails at one step, silently, each in a fresh prefix: the run
  # undoes itself, ends with 1603 and the step's code in the log.
  local faults=(
    "STEP1 0x80000103 win10 windows/system32/drivers/Tolvex.sys"
    "STEP2 0x80000202 win10 windows/system32/Velmorix.exe"
    "STEP3 0x80000302 win10 $pf/NVQ 7.1 USB Audio/NvqAudioCenter.exe"
    "STEP5 0x80000510 win10 $pf/NVQ 7.1 USB Audio/bee.wav"
    "STEP10 0x80000501 win7 -"
  )
  local fault step code windows blocker
  for fault in "${faults[@]}"; do
    read -r step code windows blocker <<< "$fault"
    blocker=${fault#* * * }
    echo "---- $step fails ----"
    use_fresh_prefix "$work/prefix-$step"
    set_case_paths
    make_dist "$dist"
    set_windows_version "$windows"
    # A folder in the file's place: the write fails whatever the rights.
    [ "$blocker" = - ] || mkdir -p "$drive_c/$blocker"
    prefix_state "$work/$step-before"
    run_silent "$step" /S
    check "$step: exit code 1603" [ "$(exit_code)" = 1603 ]
    check "$step: its code in the log" setup_log_has "\*\*\*\*\* Install $step FAIL!, $code \*\*\*\*\*"
    check "$step: rolled back" setup_log_has '##### Rollback: [0-9]+ changes #####'
    check "$step: nothing failed to roll back" bash -c "! grep -q 'Rollback: .* FAIL' '$log_file'"
    prefix_state "$work/$step-after"
    expect_same_state "$work/$step-before" "$work/$step-after" "$step"
    expect_no_service_values
  done
}

case_rollback_cancel() {
  # Cancel in the wizard at several moments of the installation: the windows go, the running
  # step finishes, and the run undoes itself before the program ends.
  local at
  for at in 10 60 90; do
    echo "---- Cancel at progress $at ----"
    use_fresh_prefix "$work/prefix-$at"
    set_case_paths
    make_dist "$dist"
    set_windows_version win10
    prefix_state "$work/cancel$at-before"
    run_setup "$dist/Setup.exe" "cancel$at" --scenario cancel-install --cancel-at "$at"
    check "cancel at $at: ended by itself" [ "$driver_status" -eq 0 ]
    check "cancel at $at: cancelled there" has_match '^CANCEL at progress '
    check "cancel at $at: rolled back" has_match '^TRACE ##### Rollback: [0-9]+ changes #####$'
    check "cancel at $at: no box" lacks_match '^BOX .*\(Code = '
    prefix_state "$work/cancel$at-after"
    expect_same_state "$work/cancel$at-before" "$work/cancel$at-after" "cancel at $at"
  done
}

case_rollback_reinstall() {
  # A working installation, then a re-install that cannot replace a data file (the installed
  # AudioConfig.cfg is held open by another program): the re-install fails at STEP5, and the
  # working installation is left as it was, its service running again.
  make_dist "$dist"
  set_windows_version win10
  run_silent first /S
  check "first installation: exit code 0" [ "$(exit_code)" = 0 ]
  expect_service Velmorix RUNNING
  prefix_state "$work/installed"

  "$wine64_bin" "$E2E_PROBE" lock "$(win_path "$inst/AudioConfig.cfg")" > "$work/lock.out" 2>&1 &
  local locker=$! i
  for i in $(seq 1 40); do grep -q LOCKED "$work/lock.out" && break; sleep 0.25; done
  check "the installed configuration is held open" grep -q '^LOCKED' "$work/lock.out"
  run_silent again /S
  kill "$locker" 2>/dev/null; wait "$locker" 2>/dev/null
  check "re-install: exit code 1603" [ "$(exit_code)" = 1603 ]
  check "re-install: STEP5 failed" setup_log_has '\*\*\*\*\* Install STEP5 FAIL!, 0x80000510 \*\*\*\*\*'
  check "re-install: the locked file named" setup_log_has '.*AudioConfig.cfg'
  prefix_state "$work/after"
  expect_same_state "$work/installed" "$work/after" "failed re-install"
  expect_service Velmorix RUNNING
  check "no file kept aside is left" bash -c "! find '$drive_c' -name '*.nvq-rollback' | grep -q ."
}
