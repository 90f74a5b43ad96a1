# A setup cut off (sourced by e2e_cases.sh): the setup's process alone killed at a trace line, as
# a user ending the task or a deployment tool's time-out does, with what it started (the service
# program's registration run, the service, an application) still running, then the next setup,
# or the uninstaller, run on what it left. Each kill point runs twice, each time in a fresh
# prefix: once for the next setup, once for the uninstaller, since running programs cannot be
# copied with a prefix.

# The kill points, each "<name>|<back|forward>|<text of the trace line at which the setup is
# killed>[|<what else>]". The setup is killed while it is stopped at that line, before anything
# after it runs. back: the run had not committed and recovery undoes it; forward: its sealed
# install journal had taken its place, and recovery finishes it (the commit's move lies between
# the last two). What else: "slow_registration" keeps the service program's registration run
# going a minute after it registered (as a busy machine may), so that the kill lands while it
# runs; "app" starts the main application while the setup is held at the line (as its user, or
# the device service by its start command, may once the file is there), and kills the setup then;
# "held": after the kill another program (a virus scanner, an indexer) holds the main application's
# file open without sharing, which recovery must not end: that file can go only at the next
# restart, and the run must end 3010.
# A marker is a trace line of the run itself: the plan, logged before the run begins, names
# every path a step will write, so a path alone would match too early.
kill_points_early=(
  "before_step1|back|===== Install STEP1 ====="
  "driver_temporary|back|Temporary file = C:\\windows\\system32\\drivers\\~setup-"
  "service_registering|back|##### Service installation run |slow_registration"
  "service_registered|back|##### Progress 50 #####"
  "during_step3|back|Temporary file = $inst_win\\~setup-"
  "file_held|back|===== Install STEP5 =====|held"
)
kill_points_late=(
  "app_started|back|===== Install STEP4 =====|app"
  "data_tree|back|Create Directory = $inst_win\\Skin\\1366x768"
  "data_batch|back|Temporary file = $inst_win\\Skin\\~setup-"
  "step9|back|===== Install STEP9 ====="
  "journal_written|back|Install journal $inst_win\\InstallJournal.txt written, committing"
  "after_commit|forward|##### Committed run "
)
# What recovery says it does, by direction.
declare -A recovery_says=([back]="had not committed: undoing" [forward]="had committed to")

# Runs the setup (/S) in a fresh prefix at <folder> and ends its process alone at <marker>; the
# prefix's server and what the setup started live on.
kill_setup() {  # <folder> <run name> <marker> <what else>
  local folder=$1 name=$2 marker=$3 extra=$4
  use_fresh_prefix "$folder"
  set_case_paths
  make_dist "$dist"
  set_windows_version win10
  log_file=$work/$name.log.txt
  local run=("$dist/Setup.exe" "$name" --args "/S /LOG=Z:${log_file//\//\\}" --kill-at "$marker")
  case $extra in
    slow_registration)
      NVQ_STANDIN_INSTALL_HOLD_MS=60000 run_setup "${run[@]}" ;;
    app)
      local release=$drive_c/release
      rm -f "$release"
      run_setup "${run[@]}" --hold-at "$marker" --release "$(win_path "$release")" &
      local job=$!
      check "$name: held at the kill point" wait_until_held "$work/$name.report"
      "$wine64_bin" "$(win_path "$inst/NvqAudioCenter.exe")" -servicestart > /dev/null 2>&1 &
      check "$name: the main application runs" wait_for_line "started: -servicestart" \
          "$inst/NvqAudioCenter.log"
      touch "$release"
      wait "$job"
      rm -f "$release"
      report=$work/$name.report ;;
    *)
      run_setup "${run[@]}" ;;
  esac
  check "$name: killed there" has_match "^KILLED "
  if [ "$extra" = held ]; then
    "$wine64_bin" "$E2E_UNINSTALL_HELPER" hold "$inst_win\\NvqAudioCenter.exe" 'C:\release' \
        > "$work/$name.hold.out" 2>/dev/null &
    check "$name: the application's file is held open" wait_for_line HELD "$work/$name.hold.out"
  fi
}

# A restart, as far as Wine has one: every process of the prefix ends, and wineboot carries out
# what waits for it (PendingFileRenameOperations).
simulate_restart() {
  wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
  "$wine64_bin" wineboot -r > /dev/null 2>&1 || true
  wineserver -p
}

# Nothing kept aside is left anywhere: a copy no record names would stay for ever.
no_kept_aside() {
  local left
  left=$(find "$drive_c" -name '*.nvq-rollback*' 2>/dev/null)
  [ -z "$left" ] || { echo "left: $left"; return 1; }
}

# What the recovery of the run said it ended (the cut-off run's programs); <log command> greps.
check_ended() {  # <name> <extra> <log command> <exit code>
  case $2 in
    slow_registration)
      check "$1: the registration run was ended by its process id" \
          "$3" "Ended process [0-9]+ \\(C:\\\\[Ww]indows\\\\[Ss]ystem32\\\\Velmorix\\.exe\\)" ;;
    app)
      check "$1: the main application was asked to exit" \
          grep -aq "exit message" "$inst/NvqAudioCenter.log" ;;
    held)
      check "$1: the held file is named, to go at the next restart" \
          "$3" "NvqAudioCenter\\.exe is in use: removed at the next restart"
      check "$1: ends 3010" [ "$4" = 3010 ] ;;
  esac
}
journal_lacks_only_install_folder() {  # <clean journal> <journal>
  local difference
  difference=$(diff <(grep -v '^seal' "$1" | tr -d '\r') <(grep -v '^seal' "$2" | tr -d '\r') |
               grep '^[<>]')
  echo "journal difference: $difference"
  [ -z "$difference" ] ||
      { [[ $difference == "< folder"$'\t'*$'\t'"$inst_win\\" ]] && [ "$(wc -l <<< "$difference")" = 1 ]; }
}
one_of() {  # <value> <allowed...>
  local value=$1 allowed; shift
  for allowed in "$@"; do [ "$value" = "$allowed" ] && return 0; done
  return 1
}
uninstall_log_matches() { grep -qE -- "$1" "$drive_c/uninstall.log"; }
setup_log_matches() { setup_log_has ".*$1"; }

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
  cp "$inst/InstallJournal.txt" "$work/clean-journal.txt"

  local point name direction marker extra code
  for point in "${points[@]}"; do
    IFS='|' read -r name direction marker extra <<< "$point"
    echo "---- killed at $name ($marker) ----"

    # (a) The next setup finishes the cut-off run first, then installs: a clean installation.
    kill_setup "$work/prefix-$name" "$name-killed" "$marker" "$extra"
    echo "$name: left behind: $(find "$drive_c/ProgramData/NVQ 73xx Setup" -type f 2>/dev/null | wc -l) run journal(s)," \
         "$(find "$drive_c" -name '~setup-*.tmp' -o -name '*.nvq-rollback' 2>/dev/null | wc -l) temporary file(s)"
    run_silent "$name-next" /S
    code=$(exit_code)
    check "$name: next setup exit code 0 or 3010 (got $code)" one_of "$code" 0 3010
    check "$name: next setup recovered first" setup_log_has '##### Recovery: a run was cut off'
    check "$name: next setup's recovery went $direction" setup_log_has "##### Recovery: run .* ${recovery_says[$direction]}"
    check_ended "$name" "$extra" setup_log_matches "$code"
    if [ "$code" = 3010 ]; then
      # Until the restart has done its part, a setup changes nothing.
      run_silent "$name-before-restart" /S
      check "$name: before the restart the next setup ends 3010 again" [ "$(exit_code)" = 3010 ]
      check "$name: and says why" setup_log_has '.*restart Windows, then run the setup again'
      simulate_restart
      run_silent "$name-restarted" /S
      check "$name: after the restart the setup installs: exit code 0" [ "$(exit_code)" = 0 ]
    fi
    check "$name: nothing kept aside is left" no_kept_aside
    prefix_snapshot "$work/$name-next.txt" "$mark"
    if [ "$extra" = app ]; then
      # The stand-in application's own log kept the install folder through the recovery, so the
      # new run found the folder there, did not make it, and its journal lacks that one line.
      check "$name: the journal lacks at most the install folder's line" \
          journal_lacks_only_install_folder "$work/clean-journal.txt" "$inst/InstallJournal.txt"
      grep -v '/InstallJournal\.txt ' "$work/clean.txt" > "$work/clean-but-journal.txt"
      grep -v '/InstallJournal\.txt ' "$work/$name-next.txt" > "$work/$name-next-but-journal.txt"
      expect_equal_installations "$work/clean-but-journal.txt" "$work/$name-next-but-journal.txt" \
          "$name, then setup"
    else
      expect_equal_installations "$work/clean.txt" "$work/$name-next.txt" "$name, then setup"
    fi

    # (b) The uninstaller instead, from the install folder when the cut-off run had put it there:
    # the prefix as before the installation.
    kill_setup "$work/prefix-$name" "$name-killed-again" "$marker" "$extra"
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
    check "$name: uninstaller exit code 0 or 3010 (got $uninstall_status)" \
        one_of "$uninstall_status" 0 3010
    check "$name: the copy ended" wait_for_copy_end
    check "$name: uninstaller recovered first" log_has '##### Recovery: a run was cut off'
    check "$name: uninstaller's recovery went $direction" log_has "${recovery_says[$direction]}"
    check_ended "$name" "$extra" uninstall_log_matches "$uninstall_status"
    [ "$from_tools" = 1 ] && rm -rf "$drive_c/tools"
    # The stand-in application's own log keeps the install folder that holds it.
    local left_on_purpose=()
    [ "$extra" = app ] && left_on_purpose=("^dir $pf_re/NVQ 7\\.1 USB Audio\$")
    [ "$uninstall_status" = 3010 ] && simulate_restart
    prefix_snapshot "$work/$name-uninstalled.txt"
    expect_snapshot "$work/before.txt" "$work/$name-uninstalled.txt" \
        "$name, then uninstaller (exit $uninstall_status)" "${left_on_purpose[@]}"
    check "$name: nothing kept aside is left after the uninstaller" no_kept_aside
    # Its server goes first: one left running in a removed prefix cannot be found to be ended.
    wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
    unset WINEPREFIX
    rm -rf "$work/prefix-$name"
  done
}

case_kill_early() { run_kill_table kill_points_early; }
case_kill_late() { run_kill_table kill_points_late; }
