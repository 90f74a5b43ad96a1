# Pieces of the uninstall cases (sourced by e2e_lib.sh): the uninstaller's runs. What every
# uninstall leaves on purpose is in the exclusion table of e2e_snapshot.sh. They use the names
# e2e_cases.sh sets: inst, inst_win, programs, profile, user_dir.

uninstall_helper() { "$wine64_bin" "$E2E_UNINSTALL_HELPER" "$@" 2>/dev/null | tr -d '\r'; }

# Runs the uninstaller of the install folder as a deployment tool does and waits for it; its
# exit code in $uninstall_status. start_uninstaller runs it in the background, for a case that
# drives its window; finish_uninstaller waits for it then.
uninstall_log_win='C:\uninstall.log'
run_uninstaller() {  # [arguments...]
  start_uninstaller "$@"
  finish_uninstaller
}
start_uninstaller() {  # [arguments...]
  uninstall_runs=$(( ${uninstall_runs:-0} + 1 ))
  uninstall_out=$work/uninstaller$uninstall_runs.out
  timeout 300 "$wine64_bin" "$E2E_UNINSTALL_HELPER" run "$inst_win\\NvqUninstall.exe" "$@" \
      > "$uninstall_out" 2>/dev/null &
  uninstaller_job=$!
}
finish_uninstaller() {
  wait "$uninstaller_job"
  uninstall_status=$(tr -d '\r' < "$uninstall_out" | sed -n 's/^EXIT //p')
  uninstall_status=${uninstall_status:-none}
}
# The copy in the temporary folder goes on after the first process has ended.
wait_for_copy_end() { wait_for_line ' the temporary copy ends' "$drive_c/uninstall.log"; }
# Straight on the file: under pipefail, grep -q ending a pipe early can fail the pipe.
log_has() { grep -qF -- "$1" "$drive_c/uninstall.log"; }

# The files Windows is to remove at the next restart (MoveFileEx, MOVEFILE_DELAY_UNTIL_REBOOT).
pending_renames() {
  wine_reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations /reg:64
}

wait_for_line() {  # <fixed text> <file>: bounded (60 s: under load the copy ends late)
  local i
  for i in $(seq 1 240); do
    grep -qF -- "$1" "$2" 2>/dev/null && return 0
    sleep 0.25
  done
  return 1
}
