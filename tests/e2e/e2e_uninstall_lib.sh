# Pieces of the uninstall cases (sourced by e2e_lib.sh): a snapshot of what an installation can
# touch, and the uninstaller's runs. They use the names
# e2e_cases.sh sets: inst, inst_win, programs, profile, user_dir.

uninstall_helper() { "$wine64_bin" "$E2E_UNINSTALL_HELPER" "$@" 2>/dev/null | tr -d '\r'; }

# What an installation can touch, one sorted line each: the files and folders of drive C (less
# the temporary folders and the distribution), the keys and value names of HKLM\Software in both
# views, and the service keys.
snapshot() {  # <file>
  {
    (cd "$drive_c" && find . -mindepth 1 \( -path './users/*/AppData/Local/Temp' -o \
        -path './users/*/Temp' -o -path './windows/temp' -o -path ./dist \) -prune -o -print) |
        sed 's/^\./FILE /'
    local view
    for view in 32 64; do
      wine_reg query 'HKLM\Software' /s "/reg:$view" | awk -v v="$view" '
          /^HKEY/ { key = $0; print "KEY" v " " key; next }
          /^    / { text = substr($0, 5)
                    if (match(text, /    REG_[A-Z_]+/)) print "VALUE" v " " key "\\" substr(text, 1, RSTART - 1) }'
    done
    wine_reg query 'HKLM\System\CurrentControlSet\Services' /s /reg:64 | sed -n 's/^\(HKEY.*\)$/SERVICEKEY \1/p'
  } | LC_ALL=C sort > "$1"
}

# Compares two snapshots: every line the later one adds must match one of the patterns (what is
# left on purpose), and no line may be lost. Prints the differences it does not allow.
expect_snapshot() {  # <before> <after> <what> [pattern (ERE)...]
  local before=$1 after=$2 what=$3; shift 3
  local added lost pattern
  added=$(LC_ALL=C comm -13 "$before" "$after")
  echo "snapshot $what: $(wc -l < "$before") lines before, $(wc -l < "$after") after, $(grep -c . <<< "$added") added:"
  sed 's/^/  + /' <<< "$added"
  for pattern in "$@"; do added=$(printf '%s\n' "$added" | grep -vE -- "$pattern" || true); done
  lost=$(LC_ALL=C comm -23 "$before" "$after")
  if [ -z "$added" ] && [ -z "$lost" ]; then
    pass "$what: nothing left but what is left on purpose, nothing lost"
  else
    fail "$what: left behind: [$added] lost: [$lost]"
  fi
}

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

# What every uninstall case leaves on purpose: the stand-in service's own log beside its program
# (the stand-in payload writes it, not the setup); the uninstaller's log; the launcher Wine's
# menu builder makes beside a desktop shortcut; and the Run and Uninstall keys of the 32-bit view,
# empty, which Windows always has but a new Wine prefix lacks until the setup writes into them.
uninstall_leftovers=('^FILE /windows/system32/Velmorix\.log$' '^FILE /uninstall\.log$'
                     '^FILE /users/[^/]+/Desktop/NVQ Audio Center\.desktop$'
                     '^KEY(32|64) HKEY_LOCAL_MACHINE\\Software\\(Wow6432Node\\)?Microsoft\\Windows\\CurrentVersion\\(Run|Uninstall)$')

# The files Windows is to remove at the next restart (MoveFileEx, MOVEFILE_DELAY_UNTIL_REBOOT).
pending_renames() {
  wine_reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations /reg:64
}

wait_for_line() {  # <fixed text> <file>: bounded
  local i
  for i in $(seq 1 120); do
    grep -qF -- "$1" "$2" 2>/dev/null && return 0
    sleep 0.25
  done
  return 1
}
