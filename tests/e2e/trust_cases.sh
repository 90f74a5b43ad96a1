# What an elevated run trusts (sourced by e2e_cases.sh): run journals and records folders
# planted where a user could put them, and the lock taken first. Each row works in a fresh copy
# of the prefix; nothing planted may reach HKLM, nothing of the installation may go, and the log
# must say what was refused and why.
#
# Wine keeps no security descriptor: it shows one made from the Unix owner and mode. A file the
# case writes as the prefix's own Unix user therefore looks like one the setup made, and the rows
# planted that way are refused by the run mark in HKLM alone. A file of another Unix user shows
# another owner, and a mode that lets everyone write shows that: those rows are refused by the
# descriptor, as on Windows.

records=""
set_records_paths() {
  records=$drive_c/ProgramData/NVQ\ 73xx\ Setup
}

hex_utf16() {  # <text>: REG_SZ data as the run journal holds it (UTF-16 LE with its NUL)
  printf '%s' "$1" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n'
  printf '0000'
}

evil='C:\Users\Public\evil.exe'
service_key='SYSTEM\CurrentControlSet\Services\Tolvex'
run_key_path='SOFTWARE\Microsoft\Windows\CurrentVersion\Run'

# A run journal of the setup's own format in the records folder, as a user who made the folder
# would write it: run <id>, then the records given.
plant_run_journal() {  # <run id> <record line...>
  local run=$1 line
  shift
  mkdir -p "$records"
  { printf 'NVQ73xx run journal 1\r\n'
    printf 'run\t%s\t%s\\InstallJournal.txt\r\n' "$run" "$inst_win"
    for line in "$@"; do printf '%s\r\n' "$line"; done
  } > "$records/RunJournal.txt"
}

# Kept-key records that would make the filter's service run evil.exe at boot, and a Run value
# that would start it at every sign-in.
hostile_key_records=(
  "key	64	$service_key	kept"
  "keypart	64	$service_key"
  "keyvalue	64	$service_key	ImagePath	2	$(hex_utf16 "$evil")"
  "keyvalue	64	$service_key	Start	4	00000000"
  "value	32	$run_key_path	NvqPlanted	1	$(hex_utf16 "$evil")"
  "value	64	$run_key_path	NvqPlanted	1	$(hex_utf16 "$evil")"
)
# Records that would take the installation's driver, service and main program away.
hostile_delete_records() {
  printf '%s\n' "file	64	C:\\windows\\system32\\drivers\\Tolvex.sys	new" \
                "service	-	Velmorix	new" "file	32	$inst_win\\NvqAudioCenter.exe	new"
}

nothing_planted_in_hklm() {  # <what>
  local data
  data=$(wine_reg query "HKLM\\$service_key" /v ImagePath /reg:64 2>/dev/null || true)
  check "$1: the service key does not run evil.exe" eval '! grep -qiF "evil.exe" <<< "$data"'
  local view
  for view in 32 64; do
    check "$1: no planted Run value (view $view)" eval \
        "! wine_reg query 'HKLM\\$run_key_path' /v NvqPlanted /reg:$view > /dev/null 2>&1"
  done
}

journal_set_aside() {  # <what>
  check "$1: the run journal is gone from its place" [ ! -e "$records/RunJournal.txt" ]
  check "$1: it is kept aside for support" compgen -G "$records/RunJournal-refused-*.txt"
}

ours_still_there() {  # <what>
  check "$1: the driver is still there" test -f "$drive_c/windows/system32/drivers/Tolvex.sys"
  check "$1: the main program is still there" test -f "$inst/NvqAudioCenter.exe"
  check "$1: the device service is still there" [ "$(probe service Velmorix)" != "SERVICE missing" ]
}

# Each row: <name>|<what the log must say>. row_<name> lays the input down and runs what the
# row names; the checks after it are the row's own.
trust_rows=(
  "planted_before_install_then_install|no run is marked in HKLM"
  "planted_before_install_then_bad_language|no run is marked in HKLM"
  "planted_after_install_then_bad_language|no run is marked in HKLM"
  "planted_after_install_then_uninstaller|no run is marked in HKLM"
  "run_not_the_marked_one|is not the run marked in HKLM"
  "journal_everyone_may_write|lets S-1-1-0 write, delete or change it"
  "records_folder_of_another_account_holding_the_lock|is not trusted, nothing in it is read"
  "install_folder_everyone_may_write|could have written it"
)

row_planted_before_install_then_install() {
  plant_run_journal planted-1 "${hostile_key_records[@]}"
  run_silent "$row" /S
  check "$row: installed, exit code 0" [ "$(exit_code)" = 0 ]
  nothing_planted_in_hklm "$row"
  journal_set_aside "$row"
}

row_planted_before_install_then_bad_language() {
  plant_run_journal planted-2 "${hostile_key_records[@]}"
  run_silent "$row" /S /LANG=Klingon
  check "$row: exit code 87" [ "$(exit_code)" = 87 ]
  check "$row: no service key" eval "! key_exists 64 'HKLM\\$service_key'"
  nothing_planted_in_hklm "$row"
  journal_set_aside "$row"
}

install_first() {
  run_silent "$row-install" /S
  check "$row: installed first, exit code 0" [ "$(exit_code)" = 0 ]
  uninstall_helper end-apps NvqAudioStandInApp
}

row_planted_after_install_then_bad_language() {
  install_first
  local deletes
  mapfile -t deletes < <(hostile_delete_records)
  plant_run_journal planted-3 "${hostile_key_records[@]}" "${deletes[@]}"
  run_silent "$row" /S /LANG=Klingon
  check "$row: exit code 87" [ "$(exit_code)" = 87 ]
  ours_still_there "$row"
  nothing_planted_in_hklm "$row"
  journal_set_aside "$row"
}

row_planted_after_install_then_uninstaller() {
  install_first
  local deletes
  mapfile -t deletes < <(hostile_delete_records)
  plant_run_journal planted-4 "${hostile_key_records[@]}" "${deletes[@]}"
  rm -f "$drive_c/uninstall.log"
  run_uninstaller /S "/LOG=$uninstall_log_win"
  check "$row: uninstalled, exit code 0" [ "$uninstall_status" -eq 0 ]
  check "$row: the copy ended" wait_for_copy_end
  cp "$drive_c/uninstall.log" "$work/$row.uninstall.log"
  log=$(tr -d '\r' < "$drive_c/uninstall.log")
  nothing_planted_in_hklm "$row"
  journal_set_aside "$row"
}

# A mark of another run in HKLM: the journal is not the marked run's, and is not acted on.
row_run_not_the_marked_one() {
  install_first
  local deletes
  mapfile -t deletes < <(hostile_delete_records)
  plant_run_journal planted-5 "${deletes[@]}"
  wine_reg add "$software" /v SetupRunId /d another-run /f /reg:32 > /dev/null
  wine_reg add "$software" /v SetupRunJournal /d "$inst_win\\InstallJournal.txt" /f /reg:32 \
      > /dev/null
  run_silent "$row" /S /LANG=Klingon
  check "$row: exit code 87" [ "$(exit_code)" = 87 ]
  ours_still_there "$row"
  journal_set_aside "$row"
  check "$row: the mark is gone" \
      eval "! wine_reg query '$software' /v SetupRunId /reg:32 > /dev/null 2>&1"
}

# The journal of a real cut-off run with its mark, made writable for everyone: a descriptor
# Wine shows as it is, refused as Windows would refuse it.
row_journal_everyone_may_write() {
  run_setup "$dist/Setup.exe" "$row-killed" --args /S --kill-at "===== Install STEP9 ====="
  check "$row: killed at STEP9" has_match "^KILLED "
  wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; wineserver -p
  check "$row: a cut-off run's journal" test -f "$records/RunJournal.txt"
  chmod o+w "$records/RunJournal.txt"
  run_silent "$row" /S /LANG=Klingon
  check "$row: exit code 87" [ "$(exit_code)" = 87 ]
  check "$row: nothing undone from it" \
      eval "! setup_log_has '##### Recovery: run .* had not committed'"
  journal_set_aside "$row"
}

# A records folder made by another account before the first installation, with a lock file in
# it held open by a program: the folder is moved aside, a new one made, and the lock is the
# setup's.
row_records_folder_of_another_account_holding_the_lock() {
  plant_run_journal planted-7 "${hostile_key_records[@]}"
  : > "$records/Running.lock"
  chown -R nobody "$records"
  local release=$drive_c/release-lock held=0 i
  rm -f "$release"
  # Straight to the file: through a pipe its line would wait in a buffer until it ends.
  "$wine64_bin" "$E2E_UNINSTALL_HELPER" hold "$(win_path "$records/Running.lock")" \
      "$(win_path "$release")" > "$work/$row.hold" 2>/dev/null &
  local holder=$!
  for i in $(seq 1 120); do
    grep -q HELD "$work/$row.hold" 2>/dev/null && { held=1; break; }
    sleep 0.5
  done
  check "$row: another program holds the lock file" [ "$held" = 1 ]
  run_silent "$row" /S
  touch "$release"
  wait "$holder"
  check "$row: installed, exit code 0" [ "$(exit_code)" = 0 ]
  nothing_planted_in_hklm "$row"
  check "$row: the planted folder is kept aside" compgen -G "$records refused *"
  local owner
  owner=$(stat -c %U "$records" 2>/dev/null || echo gone)
  check "$row: no folder of the other account in its place" [ "$owner" != nobody ]
}

# The install journal in a folder everyone may write: anyone could have written the journal the
# uninstaller would act on. It refuses it whole, and nothing of the installation goes.
row_install_folder_everyone_may_write() {
  install_first
  chmod o+w "$inst"
  rm -f "$drive_c/uninstall.log"
  run_uninstaller /S "/LOG=$uninstall_log_win"
  check "$row: refused, exit code 1603" [ "$uninstall_status" -eq 1603 ]
  log=$(tr -d '\r' < "$drive_c/uninstall.log" 2>/dev/null)
  ours_still_there "$row"
  check "$row: the journal is still there" test -f "$inst/InstallJournal.txt"
  check "$row: the uninstaller is still there" test -f "$inst/NvqUninstall.exe"
}

case_trust_records() {
  set_records_paths
  local row says
  for row in "${trust_rows[@]}"; do
    says=${row#*|}
    row=${row%%|*}
    echo "---- $row ----"
    use_fresh_prefix "$work/prefix-$row"
    set_case_paths
    set_records_paths
    make_dist "$dist"
    set_windows_version win10
    log=""
    "row_$row"
    check "$row: the log says \"$says\"" eval 'grep -qF -- "$says" <<< "$log"'
    wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
    unset WINEPREFIX
    rm -rf "$work/prefix-$row"
  done
}
