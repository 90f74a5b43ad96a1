# Deployment as fleets do it (sourced by e2e_cases.sh): an upgrade over an older version, a run as
# LocalSystem and a run in session 0, each row of a table in a prefix of its own. Wine starts no
# process as LocalSystem (a service it runs has the token of its one user, S-1-5-21-0-0-0-1000,
# in session 1): the builds with tests let SETUP_TEST_ACCOUNT and SETUP_TEST_SESSION stand in
# for the token (system/account.h).

# The older version: the sample distribution with one skin file more, sealed again, installed and
# then stamped with an older version in its uninstall entry.
older_only="Skin/960x540/Older only.png"
install_older_version() {  # <windows version>
  make_dist "$work/older"
  cp "$work/older/Skin/960x540/Background.png" "$work/older/$older_only"
  seal_dist "$work/older"
  rm -rf "$dist"; mv "$work/older" "$dist"
  set_windows_version "$1"
  run_silent older /S
  check_silent_ended 0
  expect_file "$inst/$older_only"
  wine_reg add "$uninstall_key" /v DisplayVersion /d 0.9.0.0 /f /reg:32 >/dev/null
  rm -rf "$dist"
  make_dist "$dist"
}

journal_lists() { tr -d '\r' < "$inst/InstallJournal.txt" | grep -qF -- "$1"; }

case_fleet_upgrade() {
  # Over an older version whose journal lists a file this version does not ship: the upgrade
  # takes the file off and its journal no longer lists it; an upgrade that fails at its last
  # step (STEP10: on Windows 7 the update package finds no installer) puts it back with the older
  # version's entry. Either way the uninstaller then leaves the prefix as it was before the
  # older version was installed.
  local rows=(
    "upgraded win10 0 gone"
    "failed win7 1603 back"
  )
  local row name windows code older_file
  for row in "${rows[@]}"; do
    read -r name windows code older_file <<< "$row"
    echo "---- $name ----"
    use_fresh_prefix "$work/prefix-$name"
    set_case_paths
    prefix_snapshot "$work/$name-before.txt"
    install_older_version win10
    set_windows_version "$windows"
    run_silent "$name" /S
    check_silent_ended "$code"
    check "$name: an upgrade" setup_log_has '##### Version [0-9.]+, installed 0\.9\.0\.0: upgrade #####'
    check "$name: the older file taken off" \
        setup_log_has "##### Earlier version: file 32 .*\\\\Older only\\.png taken off #####"
    check "$name: one entry taken off" \
        setup_log_has '##### Earlier version 0\.9\.0\.0: 1 of 1 entries this version does not install taken off #####'
    if [ "$older_file" = gone ]; then
      expect_no_path "$inst/$older_only"
      check "$name: the journal no longer lists it" bash -c "! grep -qF 'Older only' '$inst/InstallJournal.txt'"
      check "$name: the entry names this version" \
          bash -c "[ \"\$1\" != 'REG_SZ|0.9.0.0' ]" - "$(reg_get 32 "$uninstall_key" DisplayVersion)"
    else
      check "$name: rolled back" setup_log_has '##### Rollback: [0-9]+ changes #####'
      expect_same_file "$drive_c/dist/Skin/960x540/Background.png" "$inst/$older_only"
      check "$name: the journal lists it again" journal_lists "Older only.png"
      expect_reg 32 "$uninstall_key" DisplayVersion REG_SZ 0.9.0.0
    fi
    run_uninstaller /S /REMOVEPROFILE "/LOG=$uninstall_log_win"
    check "$name: uninstalled (0)" [ "$uninstall_status" -eq 0 ]
    check "$name: the copy ended" wait_for_copy_end
    expect_no_path "$inst"
    prefix_snapshot "$work/$name-after.txt"
    expect_snapshot "$work/$name-before.txt" "$work/$name-after.txt" "$name, uninstalled"
  done
}

case_fleet_local_system() {
  # Started as LocalSystem with the desktop shortcut asked for: the link goes to the all-users
  # desktop, no profile copy to the system account's profile, and the Active Setup entry makes
  # each user's at their sign-in; run as that entry runs it, the installed uninstaller makes the
  # user's copy, and a second run keeps it. The uninstaller then removes the entry and the link
  # with everything else of the installation; the user's copy stays.
  make_dist "$dist"
  set_cfg "$dist" DesktopShortcutEnable 1
  seal_dist "$dist"
  set_windows_version win10
  local public=$drive_c/users/Public/Desktop
  local active='HKLM\Software\Microsoft\Active Setup\Installed Components\NVQ73xxAudioExt'
  prefix_snapshot "$work/before.txt"
  export SETUP_TEST_ACCOUNT=SYSTEM
  run_silent system /S
  unset SETUP_TEST_ACCOUNT
  check_silent_ended 0
  check "the log names the account" setup_log_has '##### Account: LocalSystem, session [0-9]+ \(test seam\) #####'
  check "the log says where the profile copies come from" \
      setup_log_has "##### Running as LocalSystem \\(test seam\\): no profile copy in the system profile; each user's is made at their next sign-in #####"
  check "the log says where the desktop shortcut went" \
      setup_log_has '##### Running as LocalSystem: the desktop shortcut is on the all-users desktop #####'
  expect_link "$public/NVQ Audio Center.lnk" "$inst_win\\NvqAudioCenter.exe"
  expect_no_path "$user_dir/Desktop/NVQ Audio Center.lnk"
  expect_no_path "$profile"
  expect_same_file "$dist/DefaultProfile.ini" "$inst/DefaultProfile.ini"
  local stub="\"C:\\windows\\system32\\cmd.exe\" /d /c \"set __COMPAT_LAYER=RunAsInvoker&& \"$inst_win\\NvqUninstall.exe\" /USERCOPY\""
  expect_reg 32 "$active" StubPath REG_SZ "$stub"
  expect_reg 32 "$active" IsInstalled REG_DWORD 0x1
  check "Active Setup: the version as a b c d" \
      bash -c "[[ \"\$1\" =~ ^REG_SZ\\|[0-9]+,[0-9]+,[0-9]+,[0-9]+\$ ]]" - "$(reg_get 32 "$active" Version)"
  check "the log names the entry" setup_log_has '##### Active Setup HKLM\\SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\NVQ73xxAudioExt: StubPath .*/USERCOPY"? #####'
  check "the journal lists the entry" journal_lists "Active Setup\\Installed Components\\NVQ73xxAudioExt"
  check "the journal lists the common desktop's link" journal_lists "Public\\Desktop\\NVQ Audio Center.lnk"

  # The user signs in: Active Setup runs the stub as the user.
  run_uninstaller /USERCOPY "/LOG=$uninstall_log_win"
  check "user copy: exit code 0" [ "$uninstall_status" -eq 0 ]
  expect_same_file "$inst/AudioConfig.cfg" "$profile/AudioConfig.cfg"
  expect_same_file "$dist/DefaultProfile.ini" "$profile/DefaultProfile.ini"
  expect_file "$inst/NvqUninstall.exe"
  check "user copy: nothing removed" test -f "$inst/InstallJournal.txt"
  echo "DefaultLanguage=Mine" >> "$profile/AudioConfig.cfg"
  run_uninstaller /USERCOPY "/LOG=$uninstall_log_win"
  check "user copy again: exit code 0" [ "$uninstall_status" -eq 0 ]
  check "user copy again: the user's copy kept" grep -q "DefaultLanguage=Mine" "$profile/AudioConfig.cfg"

  run_uninstaller /S /REMOVEPROFILE "/LOG=$uninstall_log_win"
  check "uninstalled (0)" [ "$uninstall_status" -eq 0 ]
  check "the copy ended" wait_for_copy_end
  expect_no_key 32 "$active"
  expect_no_path "$public/NVQ Audio Center.lnk"
  # The copy made at sign-in is the user's, as Windows keeps the user's mark of the entry: no
  # journal lists it, and an uninstaller run by another account cannot know every profile.
  check "the user's copy stays" grep -q "DefaultLanguage=Mine" "$profile/AudioConfig.cfg"
  prefix_snapshot "$work/after.txt"
  expect_snapshot "$work/before.txt" "$work/after.txt" "uninstalled after LocalSystem" \
      '^key HKLM\\Software\\Wow6432Node\\Microsoft\\Active Setup\\Installed Components$' \
      '^file users/Public/Desktop/NVQ Audio Center\.desktop ' \
      '^(dir|file) users/[^/]+/AppData/Roaming/NVQ 7\.1 USB Audio(/| |$)'
}

case_fleet_session_zero() {
  # Started in session 0 without /S (the services' session, where no window is ever seen): the
  # setup runs as /S would and says why; a newer version installed is then refused with 1638
  # and no box, where the wizard would have asked.
  set_windows_version win10
  local rows=(
    "install - 0 Version [0-9.]+, installed none: installation"
    "newer 99.0.0.0 1638 Version 99\\.0\\.0\\.0 is installed, newer than this setup.s"
  )
  local row name stamp code line
  export SETUP_TEST_SESSION=0
  for row in "${rows[@]}"; do
    read -r name stamp code line <<< "$row"
    echo "---- $name ----"
    use_fresh_prefix "$work/prefix-$name"
    set_case_paths
    make_dist "$dist"
    set_windows_version win10
    [ "$stamp" = - ] || wine_reg add "$uninstall_key" /v DisplayVersion /d "$stamp" /f /reg:32 >/dev/null
    log_file=$work/$name.log.txt
    run_setup "$dist/Setup.exe" "$name" --args "/LOG=Z:${log_file//\//\\}"
    log=$(tr -d '\r' < "$log_file" 2>/dev/null)
    check_silent_ended "$code"
    check "$name: why silent" setup_log_has '##### Started in session 0, where no window can be seen: running as /S #####'
    check "$name: $line" setup_log_has "(#####|\\*\\*\\*\\*\\*) $line"
  done
  unset SETUP_TEST_SESSION
}

case_fleet_wizard_downgrade() {
  # The wizard over a newer version asks first, naming both versions; the driver's answer is not
  # Yes (its OK stands for the default, No), so the setup ends with 1638 before its first page
  # and the prefix is unchanged.
  make_dist "$dist"
  set_windows_version win10
  wine_reg add "$uninstall_key" /v DisplayVersion /d 99.0.0.0 /f /reg:32 >/dev/null
  prefix_snapshot "$work/before.txt"
  log_file=$work/wizard.log.txt
  run_setup "$dist/Setup.exe" wizard --args "/LOG=Z:${log_file//\//\\}"
  log=$(tr -d '\r' < "$log_file" 2>/dev/null)
  check "one box" [ "$(boxes)" -eq 1 ]
  check "the box names both versions" \
      has_match "^BOX .*text=Version 99\\.0\\.0\\.0 of this software is installed, newer than this setup's [0-9.]+\\."
  check "exit code 1638" [ "$(exit_code)" = 1638 ]
  check "no page shown" lacks_match '^PAGE '
  check "the log says it was not replaced" \
      setup_log_has "\\*\\*\\*\\*\\* Version 99\\.0\\.0\\.0 is installed, newer than this setup's [0-9.]+: not replaced \\*\\*\\*\\*\\*"
  prefix_snapshot "$work/after.txt"
  expect_same_snapshot "$work/before.txt" "$work/after.txt" "downgrade declined"
}
