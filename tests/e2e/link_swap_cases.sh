# Inputs a user without administrator rights can change while an elevated setup runs (sourced by
# e2e_cases.sh), one row per kind, each in a fresh prefix: nothing planted reaches Program Files
# or HKLM, nothing of ours is removed, and the log says what was refused and why.

# Starts the setup (/S, logging to $log_file) held at the first trace line that contains <text>,
# and waits until it is held there; the caller then changes what it tests and calls
# release_setup.
start_held_setup() {  # <name> <text>
  local name=$1 text=$2
  release=$drive_c/release
  rm -f "$release"
  log_file=$work/$name.log.txt
  # run_setup sets it too, but in the background job.
  report=$work/$name.report
  run_setup "$dist/Setup.exe" "$name" --args "/S /LOG=Z:${log_file//\//\\}" \
      --hold-at "$text" --release "$(win_path "$release")" &
  held_job=$!
  wait_until_held "$report" || harness_error "the setup was not held at $text"
}
release_setup() {
  touch "$release"
  wait "$held_job"
  rm -f "$release"
  log=$(tr -d '\r' < "$log_file" 2>/dev/null)
}

case_swapped_after_seal() {
  # The plug-in library beside the setup is swapped after the check before the first page, while
  # the setup is held at the step that copies it (a second process, as a user's would): the copy
  # reads the swapped bytes, finds them not sealed, and the run ends as for a damaged
  # distribution (1620), undone, naming the file.
  make_dist "$dist"
  set_windows_version win10
  prefix_snapshot "$work/before.txt"
  start_held_setup swapped "===== Install STEP5 ====="
  check "the seal check before the first page passed" \
      lacks_match '^TRACE \*\*\*\*\* .*the file has changed since'
  cp -p "$dist/DLLNQ_UsbAudio73xx_x32.dll" "$work/library.sealed"
  echo "another library" > "$dist/DLLNQ_UsbAudio73xx_x32.dll"
  release_setup
  check "exit code 1620" [ "$(exit_code)" = 1620 ]
  check "the file named in the log" setup_log_has \
      '\*\*\*\*\* C:\\dist\\DLLNQ_UsbAudio73xx_x32\.dll: the file has changed since the distribution was sealed\. Not installed\. \*\*\*\*\*'
  check "the step's code in the log" setup_log_has '\*\*\*\*\* Install STEP5 FAIL!, 0x80000F01 \*\*\*\*\*'
  check "rolled back" setup_log_has '##### Rollback: [0-9]+ changes #####'
  check "nothing failed to roll back" bash -c "! grep -q 'Rollback: .* FAIL' '$log_file'"
  expect_no_path "$inst/DLLNQ_UsbAudio73xx_x32.dll"
  cp -p "$work/library.sealed" "$dist/DLLNQ_UsbAudio73xx_x32.dll"
  prefix_snapshot "$work/after.txt"
  expect_same_snapshot "$work/before.txt" "$work/after.txt" "swapped file: undone"
}

# A file outside every place the product writes, and a folder with one file, that links point
# at; each must be unchanged after the run.
plant_victims() {
  victim=$drive_c/windows/victim.cmd
  victim_dir=$drive_c/windows/victimdir
  printf 'echo victim\r\n' > "$victim"
  mkdir -p "$victim_dir"
  printf '[Language]\r\nDefaultLanguage=Victim\r\n' > "$victim_dir/AudioConfig.cfg"
  printf 'victim ini\r\n' > "$victim_dir/victim.ini"
  victims_sum=$( (cat "$victim"; find "$victim_dir" -type f -print0 | sort -z | xargs -0 cat) | md5sum)
}
victims_unchanged() {
  [ -f "$victim" ] && [ "$( (cat "$victim"; find "$victim_dir" -type f -print0 | sort -z | xargs -0 cat) | md5sum)" = "$victims_sum" ]
}
# The default logs of elevated runs, newest last.
records_logs() { ls -1tr "$drive_c/ProgramData/NVQ 73xx Setup/Logs/"NVQ73xxSetup_*.log 2>/dev/null; }

case_planted_links() {
  # Links a plain user can plant before an elevated run, one row per kind, each in a fresh
  # prefix: nothing is written through them, their targets stay as they were, nothing planted
  # reaches Program Files, and the log says what was refused and why.
  local row name
  for row in default_log log_symlink log_hardlink profile_folder profile_file \
             remove_profile_folder remove_profile_file; do
    name=$row
    echo "---- $name ----"
    use_fresh_prefix "$work/prefix-$name"
    set_case_paths
    make_dist "$dist"
    set_windows_version win10
    plant_victims
    "links_$name"
    check "$name: the links' targets are unchanged" victims_unchanged
  done
}

links_default_log() {
  # Links at every name the default log could take in the temporary folders over the next
  # minutes: an elevated run logs in the protected records folder instead.
  local folder t
  for folder in "$user_dir/AppData/Local/Temp" "$user_dir/Temp" "$drive_c/windows/temp"; do
    [ -d "$folder" ] || continue
    for t in $(seq 0 240); do
      ln -sf "$victim" "$folder/NVQ73xxSetup_$(date -d "+$t seconds" +%Y%m%d_%H%M%S).log"
    done
  done
  run_setup "$dist/Setup.exe" default-log --args /S
  check "default log: exit code 0" [ "$(exit_code)" = 0 ]
  local logged
  logged=$(records_logs | tail -n 1)
  check "default log: written in the records folder's Logs" [ -n "$logged" ]
  check "default log: it holds the run" grep -q '##### Exit code 0 #####' "$logged"
  find "$drive_c" -name 'NVQ73xxSetup_*.log' -type l -delete
}

links_log_symlink() {
  ln -s "$victim" "$drive_c/setup-link.log"
  check_log_refused 'the name leads to another file \(a link\)'
}
links_log_hardlink() {
  ln "$victim" "$drive_c/setup-link.log"
  check_log_refused 'the file has more than one name \(a hard link\)'
}
check_log_refused() {  # <why (ERE)>
  prefix_snapshot "$work/$name-before.txt"
  run_setup "$dist/Setup.exe" "$name" --args '/S /LOG=C:\setup-link.log'
  check "$name: exit code 87" [ "$(exit_code)" = 87 ]
  check "$name: nothing installed" [ ! -e "$inst" ]
  check "$name: the refusal in the default log" \
      grep -qE "/LOG=C:.setup-link\.log: $1" "$(records_logs | tail -n 1)"
  prefix_snapshot "$work/$name-after.txt"
  expect_same_snapshot "$work/$name-before.txt" "$work/$name-after.txt" "$name: nothing written"
}

links_profile_folder() {
  mkdir -p "$(dirname "$profile")"
  ln -s "$victim_dir" "$profile"
  check_install_past_profile
}
links_profile_file() {
  mkdir -p "$profile"
  ln -s "$victim_dir/AudioConfig.cfg" "$profile/AudioConfig.cfg"
  check_install_past_profile
}
check_install_past_profile() {
  run_silent "$name" /S
  check "$name: installed, exit code 0" [ "$(exit_code)" = 0 ]
  check "$name: the refusal in the log" \
      setup_log_has '\*\*\*\*\* Profile copy .*: a link stands on its path; not written \*\*\*\*\*'
  expect_file "$inst/NvqAudioCenter.exe"
}

links_remove_profile_folder() {
  run_silent install /S
  check "$name: installed" [ "$(exit_code)" = 0 ]
  rm -rf "$profile"
  ln -s "$victim_dir" "$profile"
  check_remove_profile_kept
}
links_remove_profile_file() {
  run_silent install /S
  check "$name: installed" [ "$(exit_code)" = 0 ]
  rm -f "$profile/AudioConfig.cfg"
  ln -s "$victim_dir/AudioConfig.cfg" "$profile/AudioConfig.cfg"
  check_remove_profile_kept
}
check_remove_profile_kept() {
  uninstall_helper end-apps NvqAudioStandInApp
  rm -f "$drive_c/uninstall.log"
  run_uninstaller /S /REMOVEPROFILE "/LOG=$uninstall_log_win"
  check "$name: uninstalled, exit code 0" [ "$uninstall_status" -eq 0 ]
  check "$name: the copy ended" wait_for_copy_end
  check "$name: the program is removed" [ ! -e "$inst/NvqAudioCenter.exe" ]
  check "$name: the link is still there" test -L "$profile" -o -L "$profile/AudioConfig.cfg"
  if [ "$name" = remove_profile_folder ]; then
    check "$name: the log says why the profile copy was kept" \
        log_has 'a link stands on its path, and nothing behind a link is removed'
  else
    check "$name: the log says the profile copy was kept" log_has 'kept (not empty): profile copy'
  fi
}
