# Unattended runs of Setup.exe (sourced by e2e_cases.sh): the silent install against the wizard
# install, and the exit codes and log lines of the runs a deployment tool meets.

# Runs Setup.exe with <arguments> through the driver (which reports any window or box, and the
# exit code) and a log in the case's folder; $log is that log as text.
run_silent() {  # <name> <arguments...>
  local name=$1; shift
  log_file=$work/$name.log.txt
  run_setup "$dist/Setup.exe" "$name" --args "$* /LOG=Z:${log_file//\//\\}"
  log=$(tr -d '\r' < "$log_file" 2>/dev/null)
}

# Every log line carries a time stamp; this looks for <text> after it.
# A here-string, not a pipe: grep -q ending early would fail the pipe under pipefail.
setup_log_has() { grep -qE "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12} $1" <<< "$log"; }

check_silent_ended() {  # <exit code>
  check "ended by itself" [ "$driver_status" -eq 0 ]
  check "no window" has_match '^NOWINDOW '
  check "no message box" [ "$(boxes)" -eq 0 ]
  check "exit code $1" [ "$(exit_code)" = "$1" ]
  check "the log ends with the exit code" setup_log_has "##### Exit code $1 #####"
}

case_silent_matches_wizard() {
  # The same distribution installed through the wizard (German chosen) and silently with
  # /LANG=Deutsch, each in a fresh prefix: the two prefixes must hold the same files with the
  # same bytes, the same registry values in the same views, the same services and shortcuts.
  local mark=$work/start-mark
  make_dist "$dist"
  set_windows_version win10
  touch "$mark"; sleep 1
  run_setup "$dist/Setup.exe" wizard --language Deutsch
  check_wizard_reached_finish
  check "wizard: the application was started from Finish" wait_for_app_start
  local wizard_service
  wizard_service=$(probe service Velmorix)
  prefix_snapshot "$work/wizard.txt" "$mark"

  use_fresh_prefix "$work/prefix-silent"
  set_case_paths
  make_dist "$dist"
  set_windows_version win10
  touch "$mark"; sleep 1
  run_silent silent /S /LANG=Deutsch
  check_silent_ended 0
  check "the log has the arguments" setup_log_has "##### Arguments: .*/S /LANG=Deutsch"
  check "the log has the steps" setup_log_has "===== Install STEP10 ====="
  check "silent: service as after the wizard" [ "$(probe service Velmorix)" = "$wizard_service" ]
  check_core_install Deutsch Benutzerhandbuch.txt
  prefix_snapshot "$work/silent.txt" "$mark"

  # The one difference on purpose, left out by the comparison: Finish starts the application,
  # whose stand-in logs its start beside itself.
  expect_equal_installations "$work/wizard.txt" "$work/silent.txt" "wizard against silent"
}

case_silent_errors() {
  # Runs that end before anything is installed: bad arguments, a missing configuration, and a
  # second setup while one is running.
  make_dist "$dist"
  run_silent usage /S /X
  check_silent_ended 87
  check "bad argument named" setup_log_has '\*\*\*\*\* Unknown argument: /X'
  check "usage in the log" setup_log_has '\*\*\*\*\* Setup.exe \[/S\]'

  run_silent lang /S /LANG=Klingon
  check_silent_ended 87
  check "unknown language named" setup_log_has '\*\*\*\*\* /LANG=Klingon: no such language'

  mv "$dist/AudioConfig.cfg" "$work/AudioConfig.cfg"
  seal_dist "$dist"
  run_silent noconfig /S
  check_silent_ended 1620
  check "missing configuration named" setup_log_has '\*\*\*\*\* C:\\dist\\AudioConfig.cfg: .*missing'
  mv "$work/AudioConfig.cfg" "$dist/AudioConfig.cfg"
  seal_dist "$dist"
  expect_no_key 32 "$software"

  # A wizard waits on its language page (the driver pauses there for a screenshot that is only
  # taken after the second start).
  local snaps=$work/snaps first_report=$work/first.report
  mkdir -p "$snaps"
  set_windows_version win10
  "$wine64_bin" "$E2E_DRIVER" --setup "$(win_path "$dist/Setup.exe")" \
      --report "Z:${first_report//\//\\}" --snap-dir "Z:${snaps//\//\\}" --timeout 280 \
      > "$work/first.log" 2>&1 &
  local first=$! i
  for i in $(seq 1 240); do grep -q '^SNAP language' "$first_report" 2>/dev/null && break; sleep 0.25; done
  check "the first setup shows its language page" grep -q '^SNAP language' "$first_report"
  run_silent second /S
  check_silent_ended 1618
  check "the log says another setup runs" setup_log_has '\*\*\*\*\* Another setup of this software is running'
  touch "$snaps/language.done" "$snaps/install.done" "$snaps/finish.done"
  local first_status=0
  wait "$first" || first_status=$?
  report=$first_report
  check "the first setup ran to its end undisturbed" [ "$first_status" -eq 0 ]
  check "the first setup reached its finish page" has_line "PAGE finish"
  check "no failure box in the first setup" lacks_match '^BOX .*\(Code = ' 
}

case_silent_step_fails() {
  # The main application's file cannot be written (a folder holds its name): STEP3 fails with
  # its own code in the log, and the run ends with 1603.
  make_dist "$dist"
  set_windows_version win10
  mkdir -p "$inst/NvqAudioCenter.exe"
  run_silent fails /S
  check_silent_ended 1603
  check "the step's code in the log" setup_log_has '\*\*\*\*\* Install STEP3 FAIL!, 0x80000302 \*\*\*\*\*'
  check "the failure text in the log" setup_log_has '##### Message: .*\(Code = 0x80000003\) #####'
  check "no later step" lacks_match '^TRACE ===== Install STEP4 ====='
}

case_silent_versions() {
  # The same version again is a repair; an entry that names a newer version refuses a silent run
  # (1638) with nothing changed, until /ALLOWDOWNGRADE lets it go ahead.
  make_dist "$dist"
  set_windows_version win10
  run_silent first /S
  check_silent_ended 0
  check "a first installation" setup_log_has '##### Version [0-9.]+, installed none: installation #####'
  run_silent again /S
  check_silent_ended 0
  check "the same version again is a repair" setup_log_has '##### Version ([0-9.]+), installed \1: repair #####'
  check "the journal lists each entry once" \
      [ "$(tr -d '\r' < "$inst/InstallJournal.txt" | grep -v '^seal' | sort | uniq -d | wc -l)" -eq 0 ]

  wine_reg add "$uninstall_key" /v DisplayVersion /d 99.0.0.0 /f /reg:32 >/dev/null
  prefix_snapshot "$work/newer.txt"
  run_silent downgrade /S
  check_silent_ended 1638
  check "the log names both versions" \
      setup_log_has '\*\*\*\*\* Version 99\.0\.0\.0 is installed, newer than this setup.s [0-9.]+: nothing is changed'
  check "no step ran" lacks_match '^TRACE ===== Install STEP1 ====='
  prefix_snapshot "$work/refused.txt"
  expect_same_snapshot "$work/newer.txt" "$work/refused.txt" "refused downgrade"

  run_silent allowed /S /ALLOWDOWNGRADE
  check_silent_ended 0
  check "a downgrade, allowed" setup_log_has '##### Version [0-9.]+, installed 99\.0\.0\.0: downgrade #####'
  local version
  version=$(reg_get 32 "$uninstall_key" DisplayVersion)
  check "the entry names this setup's version again ($version)" [ "$version" != "REG_SZ|99.0.0.0" ]
}

case_silent_restart_needed() {
  # Windows 7 SP1 x64 without KB3033929, where the shell can start the package: the update is
  # installed, nothing restarts, and the run ends with 3010.
  make_dist "$dist"
  wine_reg add 'HKCR\.msu' /ve /d nvqtestmsu /f /reg:64 > /dev/null
  wine_reg add 'HKCR\nvqtestmsu\shell\open\command' /ve /d 'C:\windows\system32\cmd.exe /c exit 0' /f /reg:64 > /dev/null
  run_silent update /S /NORESTART
  check_silent_ended 3010
  check "the update's installer ran" lacks_match '^TRACE \*\*\*\*\* InstallKB3033929'
  check "progress reached 100" setup_log_has '##### Progress 100 #####'
}
