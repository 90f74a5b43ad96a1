# The installation as a transaction (sourced by e2e_cases.sh): a run that fails or is cancelled
# leaves the prefix as it was before, apart from what the wizard writes when it is shown.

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
    prefix_snapshot "$work/$step-before.txt"
    run_silent "$step" /S
    check "$step: exit code 1603" [ "$(exit_code)" = 1603 ]
    check "$step: its code in the log" setup_log_has "\*\*\*\*\* Install $step FAIL!, $code \*\*\*\*\*"
    check "$step: rolled back" setup_log_has '##### Rollback: [0-9]+ changes #####'
    check "$step: nothing failed to roll back" bash -c "! grep -q 'Rollback: .* FAIL' '$log_file'"
    prefix_snapshot "$work/$step-after.txt"
    expect_same_snapshot "$work/$step-before.txt" "$work/$step-after.txt" "$step"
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
    prefix_snapshot "$work/cancel$at-before.txt"
    run_setup "$dist/Setup.exe" "cancel$at" --scenario cancel-install --cancel-at "$at"
    check "cancel at $at: ended by itself" [ "$driver_status" -eq 0 ]
    check "cancel at $at: cancelled there" has_match '^CANCEL at progress '
    check "cancel at $at: rolled back" has_match '^TRACE ##### Rollback: [0-9]+ changes #####$'
    check "cancel at $at: no box" lacks_match '^BOX .*\(Code = '
    prefix_snapshot "$work/cancel$at-after.txt"
    expect_same_snapshot "$work/cancel$at-before.txt" "$work/cancel$at-after.txt" "cancel at $at"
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
  prefix_snapshot "$work/installed.txt"

  "$wine64_bin" "$E2E_PROBE" lock "$(win_path "$inst/AudioConfig.cfg")" > "$work/lock.out" 2>&1 &
  local locker=$! i
  for i in $(seq 1 40); do grep -q LOCKED "$work/lock.out" && break; sleep 0.25; done
  check "the installed configuration is held open" grep -q '^LOCKED' "$work/lock.out"
  run_silent again /S
  kill "$locker" 2>/dev/null; wait "$locker" 2>/dev/null
  check "re-install: exit code 1603" [ "$(exit_code)" = 1603 ]
  check "re-install: STEP5 failed" setup_log_has '\*\*\*\*\* Install STEP5 FAIL!, 0x80000510 \*\*\*\*\*'
  check "re-install: the locked file named" setup_log_has '.*AudioConfig.cfg'
  prefix_snapshot "$work/after.txt"
  expect_same_snapshot "$work/installed.txt" "$work/after.txt" "failed re-install"
  expect_service Velmorix RUNNING
  check "no file kept aside is left" bash -c "! find '$drive_c' -name '*.nvq-rollback' | grep -q ."
}
