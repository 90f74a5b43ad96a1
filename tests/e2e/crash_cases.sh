# A setup cut off (sourced by e2e_cases.sh): the process killed at a trace line, as a user
# ending the task, a deployment tool's time-out or a power cut would, then the next setup, or the
# uninstaller, run on what it left. Each kill point runs in a fresh prefix; the prefix after the
# kill is copied, so that both the next setup and the uninstaller start from the same state.

# The kill points, each "<name>|<back|forward>|<text of the trace line at which the setup is
# killed>". The setup is killed while it is stopped at that line, before anything after it runs.
# back: the run had not committed and recovery undoes it; forward: its sealed install journal had
# taken its place, and recovery finishes it (the commit's move lies between the last two).
kill_points_early=(
  "before_step1|back|===== Install STEP1 ====="
  "driver_temporary|back|Temporary file = C:\\windows\\system32\\drivers\\~setup-"
  "service_registered|back|$inst_win\\NvqAudioCenter.exe"
  "during_step3|back|Temporary file = $inst_win\\~setup-"
)
kill_points_late=(
  "data_tree|back|Create Directory = $inst_win\\Skin\\1366x768"
  "step9|back|===== Install STEP9 ====="
  "journal_written|back|Install journal $inst_win\\InstallJournal.txt written, committing"
  "after_commit|forward|##### Committed run "
)
# What recovery says it does, by direction.
declare -A recovery_says=([back]="had not committed: undoing" [forward]="had committed to")

# Stops the prefix's server, so that its registry is on the disk, and copies the prefix.
copy_prefix_at_rest() {  # <to>
  wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
  rm -rf "$1"; cp -a "$WINEPREFIX" "$1"
  wineserver -p
}

switch_prefix() {  # <folder>: works in that prefix from now on (its server started)
  wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
  export WINEPREFIX=$1
  wineserver -p
  drive_c=$WINEPREFIX/drive_c
  set_case_paths
}

run_kill_table() {  # <points array name>
  local -n points=$1
  local reference=$work/prefix-reference mark=$work/mark
  # Once per case: the prefix before any installation, and a clean installation to compare with;
  # every file written after the mark is compared by its bytes.
  touch "$mark"
  use_fresh_prefix "$reference"
  set_case_paths
  make_dist "$dist"
  set_windows_version win10
  prefix_snapshot "$work/before.txt"
  run_silent clean /S
  check "clean installation: exit code 0" [ "$(exit_code)" = 0 ]
  prefix_snapshot "$work/clean.txt" "$mark"
  cp "$inst/NvqUninstall.exe" "$work/NvqUninstall.exe"

  local point name direction marker killed
  for point in "${points[@]}"; do
    IFS='|' read -r name direction marker <<< "$point"
    echo "---- killed at $name ($marker) ----"
    use_fresh_prefix "$work/prefix-$name"
    set_case_paths
    make_dist "$dist"
    set_windows_version win10
    log_file=$work/$name-killed.log.txt
    run_setup "$dist/Setup.exe" "$name-killed" --args "/S /LOG=Z:${log_file//\//\\}" --kill-at "$marker"
    check "$name: killed there" has_match "^KILLED "
    killed=$work/prefix-$name-killed
    copy_prefix_at_rest "$killed"
    echo "$name: left behind: $(find "$drive_c/ProgramData/NVQ 73xx Setup" -type f 2>/dev/null | wc -l) run journal(s)," \
         "$(find "$drive_c" -name '~setup-*.tmp' -o -name '*.nvq-rollback' 2>/dev/null | wc -l) temporary file(s)"

    # (a) The next setup finishes the cut-off run first, then installs: a clean installation.
    run_silent "$name-next" /S
    check "$name: next setup exit code 0" [ "$(exit_code)" = 0 ]
    check "$name: next setup recovered first" setup_log_has '##### Recovery: a run was cut off'
    check "$name: next setup's recovery went $direction" setup_log_has "##### Recovery: run .* ${recovery_says[$direction]}"
    prefix_snapshot "$work/$name-next.txt" "$mark"
    expect_equal_installations "$work/clean.txt" "$work/$name-next.txt" "$name, then setup"

    # (b) The uninstaller instead, from the install folder when the cut-off run had put it there:
    # the prefix as before the installation.
    switch_prefix "$killed"
    local from_tools=0
    if [ ! -f "$inst/NvqUninstall.exe" ]; then
      from_tools=1
      mkdir -p "$drive_c/tools"; cp "$work/NvqUninstall.exe" "$drive_c/tools/NvqUninstall.exe"
    fi
    local saved_inst_win=$inst_win
    [ "$from_tools" = 1 ] && inst_win='C:\tools'
    rm -f "$drive_c/uninstall.log"
    run_uninstaller /S /REMOVEPROFILE "/LOG=$uninstall_log_win"
    inst_win=$saved_inst_win
    check "$name: uninstaller exit code 0" [ "$uninstall_status" -eq 0 ]
    check "$name: the copy ended" wait_for_copy_end
    check "$name: uninstaller recovered first" log_has '##### Recovery: a run was cut off'
    check "$name: uninstaller's recovery went $direction" log_has "${recovery_says[$direction]}"
    [ "$from_tools" = 1 ] && rm -rf "$drive_c/tools"
    prefix_snapshot "$work/$name-uninstalled.txt"
    expect_snapshot "$work/before.txt" "$work/$name-uninstalled.txt" "$name, then uninstaller"
    # Its server goes first: one left running in a removed prefix cannot be found to be ended.
    wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
    unset WINEPREFIX
    rm -rf "$killed"
  done
}

case_kill_early() { run_kill_table kill_points_early; }
case_kill_late() { run_kill_table kill_points_late; }
