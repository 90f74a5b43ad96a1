# The uninstaller's guards (sourced by e2e_cases.sh): journals that are damaged or written to
# make it remove what is not the installation's, and runs that must wait for each other.

# Appends entry lines to the install journal and seals it again, as anyone who can write the
# journal can: the seal finds damage, not intent.
reseal_journal() {  # <journal> <entry line...>
  local journal=$1 body=$work/journal-body seal run line
  shift
  seal=$(tail -n 1 "$journal" | tr -d '\r')
  run=$(cut -f3 <<< "$seal")
  head -n -1 "$journal" > "$body"
  for line in "$@"; do printf '%s\r\n' "$line" >> "$body"; done
  { cat "$body"
    printf 'seal\t%s\t%s\t%s\r\n' "$(( $(grep -c . "$body") - 1 ))" "$run" "$(sha256sum < "$body" | cut -c1-64)"
  } > "$journal"
}

# Each damage_<row> changes the installation; repair_<row>, where there is one, undoes what it
# did beside the journal (the journal itself is put back by the table).
damage_link_in_install_folder() {  # a Linux symbolic link in the prefix: a junction to Windows
  mv "$inst/Skin" "$drive_c/elsewhere"
  ln -s "$drive_c/elsewhere" "$inst/Skin"
}
repair_link_in_install_folder() { rm "$inst/Skin"; mv "$drive_c/elsewhere" "$inst/Skin"; }

# A file the journal names, swapped for a link to a file elsewhere. Under Wine such a link has no
# reparse-point attribute, and deleting it would delete the file it points at.
damage_file_link_in_install_folder() {
  mv "$inst/bee.wav" "$drive_c/elsewhere.wav"
  ln -s "$drive_c/elsewhere.wav" "$inst/bee.wav"
}
repair_file_link_in_install_folder() { rm "$inst/bee.wav"; mv "$drive_c/elsewhere.wav" "$inst/bee.wav"; }

damage_other_vendors_shortcut() {
  mkdir -p "$programs/Other Vendor"
  check "another vendor's shortcut made" [ "$(probe mklnk "$(win_path "$programs/Other Vendor/Other Tool.lnk")" 'C:\windows\notepad.exe')" = MADE ]
  local folder
  folder=$(win_path "$programs/Other Vendor")
  reseal_journal "$inst/InstallJournal.txt" "folder	32	$folder\\" "file	32	$folder\\Other Tool.lnk"
}
repair_other_vendors_shortcut() { rm -rf "$programs/Other Vendor"; }

damage_other_programs_run_value() {
  local ours view
  ours=$(grep -a "^value	[0-9]*	HKLM\\\\SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run	" "$inst/InstallJournal.txt" | tr -d '\r')
  view=$(cut -f2 <<< "$ours")
  wine_reg add "$run_key" /v OtherTool /d 'C:\Other\OtherTool.exe' /f "/reg:$view" > /dev/null
  # Named as a program of the install folder, so that only the machine can tell whose it is.
  reseal_journal "$inst/InstallJournal.txt" "file	32	$inst_win\\OtherTool.exe" "${ours%	*}	OtherTool"
  other_run_view=$view
}
repair_other_programs_run_value() { wine_reg delete "$run_key" /v OtherTool /f "/reg:$other_run_view" > /dev/null; }

damage_cut_at_a_line_end() { head -n 8 "$work/journal.txt" > "$inst/InstallJournal.txt"; }
damage_cut_mid_line() { head -c $(( $(stat -c %s "$work/journal.txt") / 2 + 7 )) "$work/journal.txt" > "$inst/InstallJournal.txt"; }
damage_edited_in_the_middle() { sed -i '6s/e/E/' "$inst/InstallJournal.txt"; }
damage_header_only() { head -n 1 "$work/journal.txt" > "$inst/InstallJournal.txt"; }
damage_missing_while_installed() { rm "$inst/InstallJournal.txt"; }
damage_a_line_of_1_MB() {
  { head -n 4 "$work/journal.txt"
    printf 'file\t32\t%s\\%s\r\n' "$inst_win" "$(head -c 1048576 /dev/zero | tr '\0' a)"
    tail -n +5 "$work/journal.txt"; } > "$inst/InstallJournal.txt"
}

# Each row: <name>|<what the uninstaller's log must say>. Every row ends in 1603 with nothing
# removed; the unchanged journal after them removes the installation whole.
hostile_journals=(
  "link_in_install_folder|the path passes through a link"
  "file_link_in_install_folder|the path passes through a link"
  "other_vendors_shortcut|not into the install folder: it is not this product's"
  "other_programs_run_value|not a program in the install folder: it is not this product's"
  "cut_at_a_line_end|the journal is not sealed"
  "cut_mid_line|the journal is not sealed"
  "edited_in_the_middle|the checksum does not match"
  "header_only|the journal is not sealed"
  "missing_while_installed|is missing, but the product is installed"
  "a_line_of_1_MB|the line is longer than any entry can be"
)

case_uninstall_hostile() {
  make_dist "$dist"
  set_windows_version win10
  prefix_snapshot "$work/before.txt"
  run_silent install /S
  check "installed: exit code 0" [ "$(exit_code)" = 0 ]
  uninstall_helper end-apps NvqAudioStandInApp
  cp "$inst/InstallJournal.txt" "$work/journal.txt"
  prefix_snapshot "$work/installed.txt"

  local row name says
  for row in "${hostile_journals[@]}"; do
    name=${row%%|*}
    says=${row#*|}
    echo "---- journal: $name ----"
    "damage_$name"
    rm -f "$drive_c/uninstall.log"
    run_uninstaller /S "/LOG=$uninstall_log_win"
    check "$name: exit code 1603" [ "$uninstall_status" -eq 1603 ]
    check "$name: the copy ended" wait_for_copy_end
    check "$name: the log says \"$says\"" log_has "$says"
    check "$name: the log says nothing was removed" log_has "Nothing was removed"
    if declare -F "repair_$name" > /dev/null; then "repair_$name"; fi
    cp "$work/journal.txt" "$inst/InstallJournal.txt"
    prefix_snapshot "$work/$name.txt"
    expect_snapshot "$work/installed.txt" "$work/$name.txt" "$name: nothing removed"
  done

  # A run journal is trusted no more than an install journal: a re-install cut off, then a link
  # put into the install folder, and the next setup refuses to undo through it.
  echo "---- run journal: a re-install cut off, then a link in the install folder ----"
  run_setup "$dist/Setup.exe" reinstall-killed --args /S --kill-at "===== Install STEP9 ====="
  check "re-install killed at STEP9" has_match "^KILLED "
  prefix_snapshot "$work/reinstall-killed.txt"
  damage_link_in_install_folder
  run_silent recovery-refused /S
  check "recovery through a link: exit code 1603" [ "$(exit_code)" = 1603 ]
  check "recovery through a link: the log says why" setup_log_has ".*the path passes through a link"
  repair_link_in_install_folder
  prefix_snapshot "$work/recovery-refused.txt"
  expect_snapshot "$work/reinstall-killed.txt" "$work/recovery-refused.txt" "recovery through a link: nothing undone"
  run_silent recovered /S
  check "without the link: recovered, exit code 0" [ "$(exit_code)" = 0 ]
  check "without the link: recovered first" setup_log_has "##### Recovery: run .* had not committed"
  uninstall_helper end-apps NvqAudioStandInApp

  echo "---- journal: as the setup wrote it ----"
  rm -f "$drive_c/uninstall.log"
  run_uninstaller /S /REMOVEPROFILE "/LOG=$uninstall_log_win"
  check "unchanged journal: exit code 0" [ "$uninstall_status" -eq 0 ]
  check "unchanged journal: the copy ended" wait_for_copy_end
  prefix_snapshot "$work/uninstalled.txt"
  expect_snapshot "$work/before.txt" "$work/uninstalled.txt" "unchanged journal: uninstalled"
}

case_one_at_a_time() {
  # A setup holds the lock through its run; an uninstaller started meanwhile gets 1618 and
  # changes nothing, and the setup completes. Then an uninstaller waiting at its confirmation
  # holds it against a second uninstaller and a setup, and then removes everything.
  make_dist "$dist"
  set_windows_version win10
  prefix_snapshot "$work/before.txt"
  local release=$drive_c/release
  rm -f "$release"
  log_file=$work/setup.log.txt
  run_setup "$dist/Setup.exe" setup --args "/S /LOG=Z:${log_file//\//\\}" \
      --hold-at "===== Install STEP9 =====" --release "$(win_path "$release")" &
  local setup_job=$!
  check "the setup is held at STEP9" wait_until_held "$work/setup.report"
  prefix_snapshot "$work/held.txt"
  rm -f "$drive_c/uninstall.log"
  run_uninstaller /S "/LOG=$uninstall_log_win"
  check "uninstaller during the setup: exit code 1618" [ "$uninstall_status" -eq 1618 ]
  prefix_snapshot "$work/held-after.txt"
  expect_snapshot "$work/held.txt" "$work/held-after.txt" "uninstaller during the setup: nothing changed"
  touch "$release"
  wait "$setup_job"
  rm -f "$release"
  report=$work/setup.report
  check "the setup completes: exit code 0" [ "$(exit_code)" = 0 ]
  uninstall_helper end-apps NvqAudioStandInApp

  rm -f "$drive_c/uninstall.log"
  start_uninstaller "/LOG=$uninstall_log_win"
  local first_job=$uninstaller_job first_out=$uninstall_out
  check "first uninstaller asks" uninstall_helper wait NvqUninstallForm 1005
  run_uninstaller /S '/LOG=C:\uninstall-second.log'
  check "second uninstaller: exit code 1618" [ "$uninstall_status" -eq 1618 ]
  run_silent setup-during-uninstall /S
  check "setup during the uninstaller: exit code 1618" [ "$(exit_code)" = 1618 ]
  uninstall_helper click NvqUninstallForm 1005
  uninstall_helper wait NvqUninstallForm 1006
  uninstall_helper click NvqUninstallForm 1006
  uninstaller_job=$first_job uninstall_out=$first_out
  finish_uninstaller
  check "first uninstaller completes: exit code 0" [ "$uninstall_status" -eq 0 ]
  check "the copy ended" wait_for_copy_end
  rm -f "$drive_c/uninstall-second.log"
  prefix_snapshot "$work/after.txt"
  # The window keeps the user's settings unless told otherwise.
  expect_snapshot "$work/before.txt" "$work/after.txt" "after both" \
      '^(dir|file) users/[^/]+/AppData/Roaming/NVQ 7\.1 USB Audio(/| |$)'
}
