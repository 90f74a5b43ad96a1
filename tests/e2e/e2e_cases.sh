#!/usr/bin/env bash
# End-to-end cases: each runs Setup.exe from a sample distribution in a fresh copy of the run's
# prefix, drives it with e2e_driver and checks what it left on the platform.
#
#   e2e_cases.sh <case>
#
# <case> names a function case_<case> here or in the files sourced below; tests/e2e/CMakeLists.txt
# lists the cases each build runs.
set -uo pipefail
case_name=${1:?usage: e2e_cases.sh <case>}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1366x768x24" bash "$0" "$@"
fi
# shellcheck source=tests/e2e/e2e_lib.sh
source "$here/e2e_lib.sh"

prepare_prefix "$case_name"
set_case_paths
# shellcheck source=tests/e2e/unattended_cases.sh
source "$here/unattended_cases.sh"
# shellcheck source=tests/e2e/rollback_cases.sh
source "$here/rollback_cases.sh"
# shellcheck source=tests/e2e/integrity_cases.sh
source "$here/integrity_cases.sh"
# shellcheck source=tests/e2e/crash_cases.sh
source "$here/crash_cases.sh"
# shellcheck source=tests/e2e/guard_cases.sh
source "$here/guard_cases.sh"
# shellcheck source=tests/e2e/trust_cases.sh
source "$here/trust_cases.sh"
# shellcheck source=tests/e2e/link_swap_cases.sh
source "$here/link_swap_cases.sh"
# shellcheck source=tests/e2e/fleet_cases.sh
source "$here/fleet_cases.sh"

# ---- checks shared by the cases ----

check_wizard_reached_finish() {
  check "driver ran to the end" [ "$driver_status" -eq 0 ]
  check "language page shown" has_line "PAGE language"
  check "finish page shown" has_line "PAGE finish"
  check "setup ended after Finish" has_line "ENDED "
  check "no crash" lacks_match '^CRASH '
  # The last line of the setup's own log; a program that dies on its way out never writes it.
  check "the setup traced its exit code" has_match '^TRACE ##### Exit code [0-9]+ #####$'
}

# Everything STEP1 to STEP6 leaves, and the registry written when the wizard is shown.
check_core_install() {  # <language folder> <manual file>
  local language=$1 manual=$2
  # Device-ID groups, published in hardware-ID order, trimmed, in the setup's 32-bit view.
  local usb1 usb2 hid1
  usb1=$(grep -a '^2=USB' "$dist/AudioConfig.cfg" | tr -d '\r' | sed 's/^2=//; s/ , /,/')
  usb2=$(grep -a '^1=USB' "$dist/AudioConfig.cfg" | tr -d '\r' | sed 's/^1=//')
  hid1=$(grep -a '^1=HID' "$dist/AudioConfig.cfg" | tr -d '\r' | sed 's/^1=//')
  expect_reg 32 'HKLM\Software\NVQ USB DeviceId Group' 1 REG_SZ "$usb1"
  expect_reg 32 'HKLM\Software\NVQ USB DeviceId Group' 2 REG_SZ "$usb2"
  expect_reg 32 'HKLM\Software\NVQ HID DeviceId Group' 1 REG_SZ "$hid1"
  expect_no_key 64 'HKLM\Software\NVQ USB DeviceId Group'
  expect_key 64 'HKLM\Software\WOW6432Node\NVQ USB DeviceId Group'

  # Audio defaults.
  expect_reg 32 "$software" EncEnable REG_DWORD 0x1
  expect_reg 32 "$software" VoiceMagicEnable REG_DWORD 0x0
  expect_reg 32 "$software" VoiceMagicLevel REG_DWORD 0x3
  expect_reg 32 "$software" Virtual7ch1Scalar REG_DWORD 0x7
  expect_reg 32 "$software" EncScalar REG_DWORD 0xffffffff
  expect_reg 32 "$software" EncGpio REG_DWORD 0xc
  expect_reg 32 "$software\\EncValueMap" Bass REG_DWORD 0xc
  expect_reg 32 "$software\\EncValueMap" EncLevel1 REG_DWORD 0x19
  expect_reg 32 "$software\\EncValueMap" Mid REG_DWORD 0x0
  check "EncValueMap: an entry without a comma writes nothing" [ -z "$(reg_get 32 "$software\\EncValueMap" Treble)" ]
  expect_no_key 64 "$software"
  expect_key 64 'HKLM\Software\WOW6432Node\NVQ 73xx Software'

  # STEP1: the driver's service key and file.
  local tolvex='HKLM\System\CurrentControlSet\Services\Tolvex'
  expect_reg 64 "$tolvex" Type REG_DWORD 0x1
  expect_reg 64 "$tolvex" Start REG_DWORD 0x3
  expect_reg 64 "$tolvex" ErrorControl REG_DWORD 0x1
  expect_reg 64 "$tolvex" ImagePath REG_EXPAND_SZ 'System32\DRIVERS\Tolvex.sys'
  expect_file "$drive_c/windows/system32/drivers/Tolvex.sys"

  # STEP2: the device service, its command values, and the service running.
  expect_file "$drive_c/windows/system32/Velmorix.exe"
  expect_service Velmorix RUNNING
  local app="$inst_win\\NvqAudioCenter.exe"
  expect_reg 32 "$software" UserPrivilegeExecution_C0 REG_SZ "\"$app\" -servicestart"
  expect_reg 32 "$software" SystemPrivilegeExecutionOnBoot_C3 REG_SZ "\"$app\" -serviceboot"
  expect_reg 32 "$software" AdminPrivilegeExecutionOnBoot_C4 REG_SZ "\"$app\" -serviceboot"
  local count
  count=$(reg_get_default 32 "$software" | grep -c 'PrivilegeExecution' || true)
  check "fifteen privilege-execution values" [ "$count" -eq 15 ]

  # STEP3: the main application, its Run value and Start-menu shortcut.
  expect_file "$inst/NvqAudioCenter.exe"
  expect_reg 32 "$run_key" NvqAudioCenter REG_SZ "\"$app\" -boot"
  check "no Run value in the native view" [ -z "$(reg_get 64 "$run_key" NvqAudioCenter)" ]

  # STEP4: the uninstaller and the uninstall entry.
  expect_file "$inst/NvqUninstall.exe"
  expect_reg 32 "$uninstall_key" DisplayName REG_SZ "NVQ 7.1 USB Audio Extension"
  expect_reg 32 "$uninstall_key" UninstallString REG_SZ "\"$inst_win\\NvqUninstall.exe\""
  expect_reg 32 "$uninstall_key" DisplayIcon REG_SZ "$inst_win\\NvqUninstall.exe"
  expect_reg 32 "$uninstall_key" Publisher REG_SZ "NVQ Audio"
  check "DisplayVersion is a four-part version" \
      bash -c "[[ '$(reg_get 32 "$uninstall_key" DisplayVersion)' =~ ^REG_SZ\|[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]]"
  expect_reg 32 "$uninstall_key" QuietUninstallString REG_SZ "\"$inst_win\\NvqUninstall.exe\" /S"
  expect_reg 32 "$uninstall_key" InstallLocation REG_SZ "$inst_win"
  expect_reg 32 "$uninstall_key" InstallDate REG_SZ "$(date +%Y%m%d)"
  expect_reg 32 "$uninstall_key" NoModify REG_DWORD 0x1
  expect_reg 32 "$uninstall_key" NoRepair REG_DWORD 0x1
  local version size folder_bytes
  version=$(reg_get 32 "$uninstall_key" DisplayVersion | cut -d'|' -f2)
  expect_reg 32 "$uninstall_key" VersionMajor REG_DWORD "$(printf '0x%x' "${version%%.*}")"
  # Every file this run wrote, in KB: at least what the install folder holds.
  size=$(reg_get 32 "$uninstall_key" EstimatedSize | sed -n 's/^REG_DWORD|//p')
  folder_bytes=$(find "$inst" -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }')
  check "EstimatedSize ($size KB) covers the install folder ($folder_bytes bytes)" \
      [ "$(( ${size:-0} * 1024 ))" -ge "$folder_bytes" ]
  expect_no_key 64 "$uninstall_key"

  # STEP5: data files with normal attributes (the source's AudioConfig.cfg is read-only).
  expect_same_file "$dist/AudioConfig.cfg" "$inst/AudioConfig.cfg"
  expect_readonly "$inst/AudioConfig.cfg" 0
  expect_same_file "$dist/Setup.ico" "$inst/Setup.ico"
  expect_same_file "$dist/bee.wav" "$inst/bee.wav"
  expect_same_file "$dist/DLLNQ_UsbAudio73xx_x32.dll" "$inst/DLLNQ_UsbAudio73xx_x32.dll"
  expect_same_file "$dist/Skin/960x540/Background.png" "$inst/Skin/960x540/Background.png"
  expect_same_file "$dist/Language/Deutsch/Language.ini" "$inst/Language/Deutsch/Language.ini"
  expect_file "$sysdir/Windows6.1-KB3033929-x64.msu"

  # STEP6: the manual of the chosen language and its shortcut (no upper folder).
  expect_same_file "$dist/Manual/$language/$manual" "$inst/Manual/$language/$manual"
  expect_link "$programs/NVQ 7.1 USB Audio/NVQ User Manual.lnk" "$inst_win\\Manual\\$language\\$manual"

  # The per-user copy of the configuration keeps the chosen language.
  check "profile copy remembers $language" [ "$(ini_value "$profile/AudioConfig.cfg" DefaultLanguage)" = "$language" ]
  expect_same_file "$dist/DefaultProfile.ini" "$profile/DefaultProfile.ini"
  expect_readonly "$profile/AudioConfig.cfg" 0
}

check_plugins_installed() {
  expect_same_file "$dist/Plugin/NvqEffect/EffectPresets.ini" "$inst/Plugin/NvqEffect/EffectPresets.ini"
  expect_file "$inst/Plugin/NvqEffect/NvqEffect.exe"
  expect_file "$inst/Plugin/NvqSoundEffect/NvqSoundEffect.exe"
  check "no plug-in folder nested in itself" test ! -e "$inst/Plugin/Plugin"
  expect_reg 32 "$software" UserPrivilegeExecution_B0 REG_SZ "\"$inst_win\\Plugin\\NvqEffect\\NvqEffect.exe\" -servicestart"
  expect_reg 32 "$software" SystemPrivilegeExecutionOnBoot_D3 REG_SZ "\"$inst_win\\Plugin\\NvqSoundEffect\\NvqSoundEffect.exe\" -serviceboot"
}

check_app_shortcuts() {  # <Start-menu folder below Programs>
  expect_link "$programs/$1/NVQ Audio Center.lnk" "$inst_win\\NvqAudioCenter.exe"
  expect_link "$programs/$1/Uninstall NVQ 7.1 USB Audio.lnk" "$inst_win\\NvqUninstall.exe"
}

# ---- the cases ----

case_driver_standin() {
  # The driver itself, on the stand-in wizard: tip box and second Next, language change, a box
  # on the install page, the finish page and Finish; trace lines wide, narrow and without "\n".
  local setup=$drive_c/standin/Setup.exe
  mkdir -p "$(dirname "$setup")"
  cp "$E2E_STANDIN" "$setup"
  run_setup "$setup" standin --language Deutsch
  check_wizard_reached_finish
  check "combo box listed" has_line "COMBO selected=English items=English|Deutsch"
  check "language change reached the window" has_line "CONTROL next shown=1 enabled=1 text=Weiter >"
  check "tip box answered" has_line "BOX owner=TMainForm caption=Install text=Stand-in tip"
  check "install box answered" has_line "BOX owner=TMainForm caption=Install text=Stand-in failure text(Code = 0x80000008)"
  check "wide trace line" has_line "TRACE ==> TMainForm::Install"
  check "narrow trace line" has_line "TRACE ==> TMainForm::ComboBoxChange"
  check "trace without line break" has_line 'TRACE_NOLF C:\no line break'
  check "each trace line once" [ "$(grep -c '^TRACE ==> TMainForm::Install$' "$report")" -eq 1 ]
  check "progress reached 100" [ "$(final_progress)" = 100 ]
}

case_full_install() {
  # Windows 10, every option set, plug-ins, German chosen on the language page.
  make_dist "$dist"
  chmod a-w "$dist/AudioConfig.cfg"
  expect_readonly "$dist/AudioConfig.cfg" 1
  set_windows_version win10
  run_setup "$dist/Setup.exe" full --language Deutsch
  check_wizard_reached_finish
  check "English preselected" has_line "COMBO selected=English items=Deutsch|English"
  check "German texts after the choice" has_match '^CONTROL next shown=1 enabled=1 text=Weiter >$'
  check "title from the German file" has_match '^TITLE NVQ 7\.1 USB-Audio Setup \(V[0-9.]+\)$'
  check "no box (German has no tip)" [ "$(boxes)" -eq 0 ]
  check "steps 1 to 10 in order" [ "$(trace_steps)" = "STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEP7 STEP8 STEP8.1 STEP9 STEP10" ]
  check "update step skipped on this Windows" has_line "TRACE ##### The OS is not Win7 #####"
  check "progress ends at 100" [ "$(final_progress)" = 100 ]
  check "reboot choice shown and preset after the update step" \
      has_match '^CONTROL rebootradio shown=1 enabled=1 checked=1 text=Ja – jetzt neu starten$'
  check "driver picked reboot later" has_line "PRESS norebootradio"
  check_core_install Deutsch Benutzerhandbuch.txt
  check_plugins_installed
  check_app_shortcuts "NVQ/NVQ 7.1 USB Audio"
  expect_link "$user_dir/Desktop/NVQ Audio Center.lnk" "$inst_win\\NvqAudioCenter.exe"
  check "Finish started the main application with its own path" wait_for_app_start
}

# The stand-in application logs each start beside itself; Finish passes it its own full path
# (quoted or not: one argument either way).
wait_for_app_start() {
  local i
  for i in $(seq 1 40); do
    if [ -f "$inst/NvqAudioCenter.log" ] && tr -d '\r' < "$inst/NvqAudioCenter.log" | tr -d '"' | grep -aqxF "started: $inst_win\\NvqAudioCenter.exe"; then
      return 0
    fi
    sleep 0.25
  done
  return 1
}

case_options_set() {
  # Windows 7 SP1 (the prefix's own), with the options switched the other way: no update step,
  # a desktop-shortcut value other than 1, no reboot choice, no upper Start-menu folder; English
  # with its one-time tip.
  make_dist "$dist"
  set_cfg "$dist" InstallWindowsKB 0
  set_cfg "$dist" DesktopShortcutEnable 2
  set_cfg "$dist" ShowRebootScreen 0
  set_cfg "$dist" ShortcutFolderNameUp ""
  seal_dist "$dist"
  run_setup "$dist/Setup.exe" options
  check_wizard_reached_finish
  check "tip box at the first Next" has_line "BOX owner=TMainForm caption=Install text=If your antivirus program asks about this setup please allow it to continue."
  check "one box only" [ "$(boxes)" -eq 1 ]
  check "Next pressed twice" [ "$(grep -c '^PRESS next$' "$report")" -eq 2 ]
  check "no STEP10" [ "$(trace_steps)" = "STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEP7 STEP8 STEP8.1 STEP9" ]
  check "progress ends at 98" [ "$(final_progress)" = 98 ]
  check "reboot choice hidden" has_match '^CONTROL rebootradio shown=0 .*checked=0'
  check "no-reboot choice hidden" has_match '^CONTROL norebootradio shown=0 '
  check_core_install English UserManual.txt
  check_plugins_installed
  check_app_shortcuts "NVQ 7.1 USB Audio"
  expect_no_path "$programs/NVQ"
  expect_no_path "$user_dir/Desktop/NVQ Audio Center.lnk"
}

case_options_missing() {
  # Windows 10, the option keys and the plug-in folder missing: the update step runs (default
  # 1), nothing else does.
  make_dist "$dist"
  local key
  for key in InstallWindowsKB DesktopShortcutEnable ShowRebootScreen MultiDisplaySetting PluginFolderName; do
    drop_cfg "$dist" "$key"
  done
  seal_dist "$dist"
  set_windows_version win10
  run_setup "$dist/Setup.exe" missing
  check_wizard_reached_finish
  check "STEP6 then STEP9 and STEP10" [ "$(trace_steps)" = "STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEP9 STEP10" ]
  check "progress ends at 100" [ "$(final_progress)" = 100 ]
  check "reboot choice hidden" has_match '^CONTROL rebootradio shown=0 .*checked=0'
  check_core_install English UserManual.txt
  expect_no_path "$inst/Plugin"
  expect_no_path "$user_dir/Desktop/NVQ Audio Center.lnk"
  expect_reg 32 "$software" UserPrivilegeExecution_B0 REG_SZ "\"$inst_win\\\\NvqEffect\\NvqEffect.exe\" -servicestart"
}

case_plugin_missing() {
  # The sound-effect application's folder is missing from the plug-in folder: STEP8.1 fails with
  # the code of STEP8, one box, the sequence stops and the run undoes itself.
  make_dist "$dist"
  rm -rf "$dist/Plugin/NvqSoundEffect"
  seal_dist "$dist"
  set_windows_version win10
  run_setup "$dist/Setup.exe" plugin
  check_wizard_reached_finish
  check "one failure box after the tip" [ "$(boxes)" -eq 2 ]
  check "failure box: LabelWarning2 and the code" has_line \
      "BOX owner=TMainForm caption=Install text=Installation failed. Please restart Windows and run the setup again.(Code = 0x80000008)"
  check "stops after STEP8.1" [ "$(trace_steps)" = "STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEP7 STEP8 STEP8.1" ]
  check "progress stays at 98" [ "$(final_progress)" = 98 ]
  check "rolled back" has_match '^TRACE ##### Rollback: [0-9]+ changes #####$'
  expect_no_path "$inst"
}

case_win7_update() {
  # Windows 7 SP1 x64 without KB3033929: STEP10 starts the package through the shell, and no
  # program is associated with .msu here, so the step fails. The run undoes itself, and the
  # finish page says so instead of offering a reboot. The 64-bit test build takes the same path
  # as the 32-bit product under WOW64.
  make_dist "$dist"
  run_setup "$dist/Setup.exe" win7 --language Deutsch
  check_wizard_reached_finish
  check "update absent traced" has_line "TRACE ***** Service pack KDB3033929 not EXIST! *****"
  check "failure box with the update step's code" has_line \
      "BOX owner=TMainForm caption=Install text=Die Installation ist fehlgeschlagen. Bitte starten Sie Windows neu und führen Sie das Setup erneut aus.(Code = 0x80000006)"
  check "one box" [ "$(boxes)" -eq 1 ]
  check "all steps ran" [ "$(trace_steps)" = "STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEP7 STEP8 STEP8.1 STEP9 STEP10" ]
  check "no progress 100" [ "$(final_progress)" = 98 ]
  check "rolled back" has_match '^TRACE ##### Rollback: [0-9]+ changes #####$'
  check "the finish page says nothing was changed" has_match \
      '^CONTROL reboot shown=1 enabled=1 text=Das Setup konnte die Installation nicht abschließen\. Am Computer wurde nichts geändert\. \(Code = 0x80000006\)$'
  check "no reboot choice" has_match '^CONTROL rebootradio shown=0 '
  check "Finish started no application" bash -c "! test -e '$inst/NvqAudioCenter.log'"
  expect_no_path "$inst"
  expect_no_path "$drive_c/windows/system32/drivers/Tolvex.sys"
  expect_service Velmorix MISSING
  expect_no_key 64 'HKLM\System\CurrentControlSet\Services\Tolvex'
  expect_no_key 32 "$uninstall_key"
  check "the show-time writes stay" key_exists 32 'HKLM\Software\NVQ USB DeviceId Group'
}

case_win7_update_present() {
  # Windows 7 SP1 x64 with KB3033929 already in the servicing data (64-bit view): STEP10 finds
  # it, runs nothing, and the finish page offers the reboot.
  make_dist "$dist"
  wine_reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Component Based Servicing\Packages\Package_for_KB3033929~31bf3856ad364e35~amd64~~6.1.1.1' /f /reg:64 >/dev/null
  run_setup "$dist/Setup.exe" win7 --language Deutsch
  check "driver ran to the end of the install" has_line "PAGE finish"
  # The step writes its "not EXIST" line before it asks; the manager, finding the update,
  # writes none and runs nothing.
  check "update present: not run" [ "$(grep -c 'KDB3033929 not EXIST' "$report")" -eq 1 ]
  check "no box" [ "$(boxes)" -eq 0 ]
  check "all steps ran" [ "$(trace_steps)" = "STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEP7 STEP8 STEP8.1 STEP9 STEP10" ]
  check "progress ends at 100" [ "$(final_progress)" = 100 ]
  check "reboot preset" has_match '^CONTROL rebootradio shown=1 enabled=1 checked=1 '
}

case_win7_update_started() {
  # Windows 7 SP1 x64 without KB3033929, with a program registered for .msu files: the wizard
  # installs everything, STEP10 hands the package to the shell, and the finish page offers the
  # restart. The package lies where the setup's bitness puts it through the system folder
  # (SysWOW64 for the 32-bit product under WOW64, System32 for the 64-bit test build), and the
  # handler, a 64-bit program like the native wusa.exe, is given a name that means the package
  # to a 64-bit program too.
  make_dist "$dist"
  local package=Windows6.1-KB3033929-x64.msu record=$drive_c/msu-started.txt view
  mkdir -p "$drive_c/e2e-tools"
  cp "$E2E_PROBE" "$drive_c/e2e-tools/msu-handler.exe"
  # Windows shares the file associations between its two registry views; Wine keeps them apart.
  for view in 32 64; do
    wine_reg add 'HKCR\.msu' /ve /d nvqtestmsu /f "/reg:$view" > /dev/null
    wine_reg add 'HKCR\nvqtestmsu\shell\open\command' /ve /f "/reg:$view" \
        /d '"C:\e2e-tools\msu-handler.exe" record C:\msu-started.txt "%1"' > /dev/null
  done
  run_setup "$dist/Setup.exe" win7 --language Deutsch
  check_wizard_reached_finish
  check "update absent traced" has_line "TRACE ***** Service pack KDB3033929 not EXIST! *****"
  check "the package was started" lacks_match '^TRACE \*\*\*\*\* InstallKB3033929'
  check "no box" [ "$(boxes)" -eq 0 ]
  check "all steps ran" [ "$(trace_steps)" = "STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEP7 STEP8 STEP8.1 STEP9 STEP10" ]
  check "progress ends at 100" [ "$(final_progress)" = 100 ]
  check "reboot preset" has_match '^CONTROL rebootradio shown=1 enabled=1 checked=1 '
  check_core_install Deutsch Benutzerhandbuch.txt
  check_plugins_installed
  check_app_shortcuts "NVQ/NVQ 7.1 USB Audio"
  expect_link "$user_dir/Desktop/NVQ Audio Center.lnk" "$inst_win\\NvqAudioCenter.exe"

  local other=$drive_c/windows/system32
  [ "$sysdir" = "$other" ] && other=$drive_c/windows/syswow64
  expect_no_path "$other/$package"
  check "the handler was started" test -f "$record"
  local started bits found
  started=$(tr -d '\r' < "$record" 2>/dev/null | sed -n 's/^STARTED //p')
  bits=$(tr -d '\r' < "$record" 2>/dev/null | sed -n 's/^BITS //p')
  found=$(tr -d '\r' < "$record" 2>/dev/null | sed -n 's/^ATTR //p')
  echo "package written to ${sysdir#"$drive_c/"}, started as '$started' by a $bits-bit handler"
  check "the package is named by its own folder" \
      [ "${started,,}" = "$(win_path "$sysdir/$package" | tr '[:upper:]' '[:lower:]')" ]
  check "the handler is a 64-bit program" [ "$bits" = 64 ]
  check "the 64-bit handler finds the package by that name" [ "${found#0x}" != "$found" ]
}

case_cancel_install() {
  # Cancel while the installation runs: the windows go at once, the running step finishes, no
  # further step starts, no box is shown, and the program ends by itself.
  make_dist "$dist"
  run_setup "$dist/Setup.exe" cancel --scenario cancel-install
  check "ended by itself" [ "$driver_status" -eq 0 ]
  check "the install page was reached" has_match '^PAGE install'
  check "no finish page" lacks_match '^PAGE finish'
  check "no failure box" lacks_match '^BOX .*\(Code = '
  check "the sequence stopped before STEP9" lacks_match '^TRACE ===== Install STEP9 ====='
}

case_bad_group() {
  # Broken distributions: each ends the setup with one box that names the file and the problem,
  # before the wizard is shown and before anything is written.
  local cases=(
    "bad_usb|s/^\(1=USB[^,]*\),.*\r$/\1,\r/|AudioConfig.cfg: an entry of \[USB_VID_PID\] has no hardware ID or no code."
    "no_hid|/^\[HID_VID_PID\]/,\$d|AudioConfig.cfg: the section \[HID_VID_PID\] is missing."
    "empty_usb_first|1i [USB_VID_PID]\r|AudioConfig.cfg: the section \[USB_VID_PID\] is empty."
    "bad_codes|s/^\(1=USB[^,]*\),.*\r$/\1,AAAA\r/; s/^2=USB.*\r$//|no entry of \[USB_VID_PID\] has a valid code"
    "empty_folder_name|s/^InstallFolderName=.*\r$/InstallFolderName=\r/|InstallFolderName \"\" is not a plain folder name."
    "parent_folder_name|s/^InstallFolderName=.*\r$/InstallFolderName=..\r/|InstallFolderName \"..\" is not a plain folder name."
    "garbage|s/^\[/(/|AudioConfig.cfg: not a configuration file \(no \[Install\] section\)\."
  )
  local entry name edit text
  for entry in "${cases[@]}"; do
    IFS='|' read -r name edit text <<< "$entry"
    make_dist "$dist"
    sed -i "$edit" "$dist/AudioConfig.cfg"
    seal_dist "$dist"
    run_setup "$dist/Setup.exe" "$name"
    check "$name: ended by itself" [ "$driver_status" -eq 0 ]
    check "$name: no wizard" lacks_match '^PAGE '
    check "$name: one box" [ "$(boxes)" -eq 1 ]
    check "$name: the box names the problem" has_match "^BOX .*text=.*$text"
    expect_no_key 32 'HKLM\Software\NVQ USB DeviceId Group'
    expect_no_key 32 "$software"
    check "$name: no profile copy" test ! -e "$profile"
  done

  make_dist "$dist"
  : > "$dist/AudioConfig.cfg"
  seal_dist "$dist"
  run_setup "$dist/Setup.exe" empty_config
  check "empty configuration named" has_match '^BOX .*text=C:\\dist\\AudioConfig.cfg: the configuration file is empty\.$'

  make_dist "$dist"
  rm -rf "$dist/Language"
  seal_dist "$dist"
  run_setup "$dist/Setup.exe" no_language
  check "missing languages named" has_match '^BOX .*text=C:\\dist\\Language: no language folder with a Language.ini'
}

case_long_path() {
  # A program path of 181 characters is refused with one unowned box and nothing else; 180 is
  # accepted.
  local length folder setup
  for length in 181 180; do
    # "C:\e2e\" + folder + "\Setup.exe"
    folder=$(printf 'p%.0s' $(seq 1 $((length - 17))))
    setup="$drive_c/e2e/$folder/Setup.exe"
    make_dist "$(dirname "$setup")"
    check "path has $length characters" [ "$(win_path "$setup" | tr -d '\n' | wc -c)" -eq "$length" ]
    run_setup "$setup" "path$length" --scenario cancel
    check "driver ran to the end" [ "$driver_status" -eq 0 ]
    if [ "$length" = 181 ]; then
      check "TLPD box" has_line "BOX owner=none caption=ERROR text=TLPD - Too Long Path Detector"
      check "one box" [ "$(boxes)" -eq 1 ]
      check "no window" has_match '^NOWINDOW '
      check "no trace of the wizard" lacks_match '^TRACE ==> TMainForm::'
      expect_no_key 32 'HKLM\Software\NVQ USB DeviceId Group'
      expect_no_path "$profile"
    else
      check "wizard shown" has_line "PAGE language"
      check "no box" [ "$(boxes)" -eq 0 ]
      check "Cancel ended it" has_line "ENDED "
      expect_key 32 'HKLM\Software\NVQ USB DeviceId Group'
      expect_file "$profile/AudioConfig.cfg"
      expect_no_path "$inst"
    fi
  done
}

case_second_run() {
  # A second run over an installed system: the remembered language is preselected, the running
  # service is cycled and everything is written again.
  make_dist "$dist"
  set_windows_version win10
  run_setup "$dist/Setup.exe" first --language Deutsch
  check_wizard_reached_finish
  expect_service Velmorix RUNNING
  echo "first run" > "$inst/bee.wav"
  run_setup "$dist/Setup.exe" second
  check_wizard_reached_finish
  check "remembered language preselected" has_match '^COMBO selected=Deutsch items='
  check "German texts at once" has_match '^CONTROL next shown=1 enabled=1 text=Weiter >$'
  check "no box" [ "$(boxes)" -eq 0 ]
  check "steps 1 to 10 again" [ "$(trace_steps)" = "STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEP7 STEP8 STEP8.1 STEP9 STEP10" ]
  check "progress ends at 100" [ "$(final_progress)" = 100 ]
  expect_same_file "$dist/bee.wav" "$inst/bee.wav"
  check_core_install Deutsch Benutzerhandbuch.txt
  check_plugins_installed
}

case_devid_tool() {
  # The packager tool, run under Wine, makes the same entries the build wrote with openssl.
  local tool=${E2E_DEVID_TOOL:-}
  if [ -z "$tool" ] || [ ! -f "$tool" ]; then
    echo "setup-devid is not built: nothing to compare"
    return
  fi
  make_dist "$dist"
  local want got id
  want=$(grep -a -E '^[0-9]+=(USB|HID)' "$dist/AudioConfig.cfg" | tr -d '\r' | sed 's/^[0-9]*=//; s/ , /,/')
  local ids=()
  while IFS= read -r id; do ids+=("${id%%,*}"); done <<< "$want"
  got=$("$wine64_bin" "$tool" "${ids[@]}" 2>/dev/null | tr -d '\r')
  check "setup-devid entries equal the distribution's" [ "$got" = "$want" ]
}

case_bench_smoke() {
  # The benchmark's parts in one quick pass: the NSIS peer builds from the distribution and the
  # payloads as a 64-bit installer; the measuring program finds the floor window, the wizard and
  # the peer's language dialog, and drives the peer through a whole install; the table script
  # renders what was measured beside the peer's figures. (bench/run.sh itself builds and
  # measures for minutes, so it is no test.)
  make_dist "$dist"
  set_windows_version win10
  cp "$E2E_BENCH_FLOOR" "$drive_c/floor.exe"
  local peer=$dist/peer-off.exe raw=$work/raw.txt table=$work/results.md
  check "peer builds" "$E2E_SOURCE_DIR/bench/build-peer.sh" "$E2E_BENCH_BUILD" "$dist" off "$peer"
  # The PE header's machine field: x86-64, so that it runs under wine64 on any kernel.
  local pe machine
  pe=$(od -An -tu4 -j60 -N4 "$peer" | tr -d ' ')
  machine=$(od -An -tx2 -j$(( pe + 4 )) -N2 "$peer" | tr -d ' ')
  check "peer is a 64-bit installer" [ "$machine" = 8664 ]

  : > "$raw"
  local label class command line ms ws pf first
  for label in floor setup nsis_off; do
    case $label in
      floor) class=BenchFloorWindow command='C:\floor.exe' ;;
      setup) class=TMainForm command='C:\dist\Setup.exe' ;;
      nsis_off) class='#32770' command='C:\dist\peer-off.exe' ;;
    esac
    line=$("$wine64_bin" "$E2E_BENCH_MEASURE" start "$class" 1 "$command" | tr -d '\r' | grep '^RUN ')
    read -r _ ms ws pf first <<< "$line"
    check "$label: first page measured" [ -n "$ms" ]
    check "$label: first window no later than the first page" \
        awk -v f="${first:--1}" -v m="${ms:-0}" 'BEGIN { exit !(f >= 0 && f <= m) }'
    printf '%s\n' "${label}_ms_1=$ms" "${label}_ws_1=$ws" "${label}_pf_1=$pf" \
        "${label}_first_1=$first" >> "$raw"
  done

  # A whole install by the peer, as bench/run.sh drives it: language dialog, install page,
  # finish page with the reboot preset to later; the peer times its install section.
  # A 64-bit installer: the native Program Files, whatever the bitness of the test build.
  local peer_inst=$drive_c/Program\ Files/NVQ\ 7.1\ USB\ Audio peer_inst_win='C:\Program Files\NVQ 7.1 USB Audio'
  line=$("$wine64_bin" "$E2E_BENCH_MEASURE" drive 'C:\dist\peer-off.exe' | tr -d '\r' | grep '^WATCH ')
  local wall status
  read -r _ wall status ws pf _ <<< "$line"
  check "peer install ran to its end" [ "${status:-x}" = 0 ]
  expect_file "$peer_inst/NvqAudioCenter.exe"
  expect_same_file "$dist/Skin/960x540/Background.png" "$peer_inst/Skin/960x540/Background.png"
  expect_link "$programs/NVQ 7.1 USB Audio/NVQ User Manual.lnk" "$peer_inst_win\\Manual\\English\\UserManual.txt"
  check "peer timed its install section" \
      grep -qE '^[0-9]+ [0-9]+ [0-9]+ [0-9]+' "$dist/nsis-span.txt"
  local start end freq waited
  read -r start end freq waited < <(tr -d '\r' < "$dist/nsis-span.txt")
  printf '%s\n' "nsis_off_small_1_span_ms=$(( (end - start) * 1000 / freq ))" \
      "nsis_off_small_1_worker_waits_ms=$(( waited * 1000 / freq ))" \
      "nsis_off_small_1_wall_ms=$wall" "nsis_off_small_1_result=ok" \
      "nsis_off_small_1_ws=$ws" "nsis_off_small_1_pf=$pf" >> "$raw"

  python3 "$E2E_SOURCE_DIR/bench/table.py" "$raw" > "$table"
  check "table renders the wizard's start-up" grep -q '^| \*\*Setup.exe\*\* | 1 | ' "$table"
  check "table renders the peer's start-up" grep -q '^| NSIS peer, compression off | 1 | ' "$table"
  check "table renders the peer's install" grep -q '^| NSIS peer, compression off | 1 | ok | ' "$table"
  check "table renders the memory at the first page" \
      grep -q '^| first page up, working set (median of the rounds) | [0-9.]* MiB | n/a | n/a | [0-9.]* MiB | ' "$table"
}

case_planted_dll() {
  # A version.dll, a comctl32.dll and a bcrypt.dll beside Setup.exe, with Wine told to take DLLs
  # found on disk before its own. The setup's code calls no function of any of them (each would
  # leave "<dll>.called"), still reads its own version for the title, checks its payloads and its
  # seal, and its wizard works.
  # comctl32.dll is not even loaded: the manifest binds the common controls before any folder is
  # searched. version.dll and bcrypt.dll may be loaded all the same by Wine's own DLLs, which
  # import them (Windows' do not, or are Known DLLs there); their load marks therefore prove
  # nothing here, and the setup_imports test checks the import table instead.
  local planted=(version comctl32 bcrypt) dll
  make_dist "$dist"
  for dll in "${planted[@]}"; do cp "$E2E_PLANTED/$dll.dll" "$dist/"; done
  local overrides=$WINEDLLOVERRIDES
  export WINEDLLOVERRIDES="$overrides;version,comctl32,bcrypt=n,b"
  run_setup "$dist/Setup.exe" planted --scenario cancel
  export WINEDLLOVERRIDES=$overrides
  check "driver ran to the end" [ "$driver_status" -eq 0 ]
  for dll in "${planted[@]}"; do
    check "no function of the planted $dll.dll called by the setup" test ! -e "$dist/$dll.dll.called"
  done
  check "the planted comctl32.dll not loaded" test ! -e "$dist/comctl32.dll.loaded"
  check "own version in the title" has_match '^TITLE .* \(V[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+\)$'
  check "wizard shown" has_line "PAGE language"
  check "no crash" lacks_match '^CRASH '
}

case_startup_error_debugged() {
  # A start-up error while a debugger is attached (e2e_driver is one): the icon named in the
  # configuration is missing, then the configuration itself. Each time one unowned box is shown
  # (for the icon, naming it), the process ends by itself with exit code 0, no page of the
  # wizard was shown and no exception reached the debugger unhandled. (The throw this used to
  # be ended in an access violation inside the exception dispatch.)
  local name
  for name in noicon noconfig; do
    make_dist "$dist"
    if [ "$name" = noicon ]; then rm "$dist/Setup.ico"; else rm "$dist/AudioConfig.cfg"; fi
    seal_dist "$dist"
    run_setup "$dist/Setup.exe" "$name" --scenario cancel
    check "$name: driver ran to the end" [ "$driver_status" -eq 0 ]
    check "$name: one box" [ "$(boxes)" -eq 1 ]
    check "$name: one unowned box" has_match '^BOX owner=none caption=Install text=.'
    if [ "$name" = noicon ]; then
      check "$name: the box names the icon" \
          has_match '^BOX .* text=C:\\dist\\Setup\.ico: the icon file named by InstallIconFileName is missing\.$'
    fi
    check "$name: no crash" lacks_match '^CRASH '
    check "$name: ended cleanly" has_line "EXIT 0"
    check "$name: no wizard page" lacks_match '^PAGE '
  done
}

# ---- uninstall cases ----

case_uninstall_wizard() {
  # Installed in German; the application ended; the uninstaller driven through its window: Cancel
  # removes nothing (1602); Uninstall speaks German, keeps the profile copy by default, and leaves
  # nothing of the installation while losing nothing that was there before. A second run of it
  # finds nothing to do.
  make_dist "$dist"
  set_windows_version win10
  prefix_snapshot "$work/before.txt"
  run_setup "$dist/Setup.exe" install --language Deutsch
  check_wizard_reached_finish
  check "the setup wrote its journal" test -f "$inst/InstallJournal.txt"
  check "the application started by Finish has ended" wait_for_app_start
  uninstall_helper end-apps NvqAudioStandInApp
  rm -f "$inst/NvqAudioCenter.log"  # the stand-in application's own log
  cp "$inst/NvqUninstall.exe" "$work/NvqUninstall.exe"

  # Cancel first: nothing is removed, and the process that was started returns 1602.
  start_uninstaller "/LOG=$uninstall_log_win"
  uninstall_helper click NvqUninstallForm 1006
  finish_uninstaller
  check "cancelled: exit code 1602" [ "$uninstall_status" -eq 1602 ]
  check "the cancelled copy ended" wait_for_copy_end
  expect_file "$inst/InstallJournal.txt"
  expect_file "$inst/NvqUninstall.exe"
  expect_service Velmorix RUNNING
  rm -f "$drive_c/uninstall.log"

  start_uninstaller "/LOG=$uninstall_log_win"
  check "window in German" [ "$(uninstall_helper text NvqUninstallForm 1001)" = \
      "TEXT Die NVQ 7.1 USB-Audio-Software wird mit Treiber und Dienst von diesem Computer entfernt." ]
  check "keep-settings choice in German" [ "$(uninstall_helper text NvqUninstallForm 1002)" = \
      "TEXT Meine Einstellungen behalten" ]
  uninstall_helper click NvqUninstallForm 1005
  # The press returns with Close disabled; it is enabled again when the removal is done.
  uninstall_helper wait NvqUninstallForm 1006
  check "result shown" [ "$(uninstall_helper text NvqUninstallForm 1001)" = \
      "TEXT Die NVQ 7.1 USB-Audio-Software wurde entfernt." ]
  check "Close offered" [ "$(uninstall_helper text NvqUninstallForm 1006)" = "TEXT Schließen" ]
  uninstall_helper click NvqUninstallForm 1006
  finish_uninstaller
  check "exit code 0" [ "$uninstall_status" -eq 0 ]
  check "the copy ended" wait_for_copy_end
  check "every log line has a time stamp" bash -c "! tr -d '\r' < '$drive_c/uninstall.log' |
      grep -qvE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} '"
  expect_service Velmorix MISSING
  expect_no_path "$inst"
  expect_file "$profile/AudioConfig.cfg"
  check "the temporary copy goes at the next restart" grep -qF 'NvqUninstall-' <<< "$(pending_renames)"
  prefix_snapshot "$work/after.txt"
  expect_snapshot "$work/before.txt" "$work/after.txt" "wizard uninstall" \
      "^(dir|file) users/[^/]+/AppData/Roaming/NVQ 7\.1 USB Audio(/|\$)"

  # The same program once more, in a folder without a journal: nothing to do, exit 0, and it
  # says so.
  mkdir -p "$inst"
  cp "$work/NvqUninstall.exe" "$inst/NvqUninstall.exe"
  run_uninstaller /S "/LOG=$uninstall_log_win"
  check "second run: exit code 0" [ "$uninstall_status" -eq 0 ]
  check "second run says there is nothing to remove" log_has "there is nothing to remove"
}

case_uninstall_silent() {
  # Installed twice (a re-install over the first), the application still running, files of the
  # user's own in the install folder: /S /REMOVEPROFILE asks the application to exit, removes
  # everything the setup wrote and the profile copy, keeps the user's files with the folders that
  # hold them and says so in its log; exit 0.
  make_dist "$dist"
  set_windows_version win10
  prefix_snapshot "$work/before.txt"
  run_setup "$dist/Setup.exe" first --language Deutsch
  check_wizard_reached_finish
  run_setup "$dist/Setup.exe" second
  check_wizard_reached_finish
  check "the setup wrote its journal" test -f "$inst/InstallJournal.txt"
  check "the application runs" wait_for_app_start
  echo "mine" > "$inst/My notes.txt"
  mkdir -p "$inst/Plugin/NvqEffect/Mine"
  echo "mine" > "$inst/Plugin/NvqEffect/Mine/preset.ini"

  run_uninstaller /S /REMOVEPROFILE "/LOG=$uninstall_log_win"
  check "exit code 0" [ "$uninstall_status" -eq 0 ]
  check "the copy ended" wait_for_copy_end
  check "the application was asked to exit" grep -aq "exit message" "$inst/NvqAudioCenter.log"
  expect_no_path "$inst/NvqAudioCenter.exe"
  expect_no_path "$inst/NvqUninstall.exe"
  expect_no_path "$inst/InstallJournal.txt"
  expect_file "$inst/My notes.txt"
  expect_file "$inst/Plugin/NvqEffect/Mine/preset.ini"
  expect_no_path "$inst/Plugin/NvqEffect/NvqEffect.exe"
  expect_no_path "$inst/Plugin/NvqSoundEffect"
  check "the log names the kept file" log_has "kept $inst_win\\My notes.txt"
  expect_no_path "$profile"
  expect_service Velmorix MISSING
  prefix_snapshot "$work/after.txt"
  expect_snapshot "$work/before.txt" "$work/after.txt" "silent uninstall" \
      "^(dir|file) $pf_re/NVQ 7\.1 USB Audio(/Plugin(/NvqEffect(/Mine(/preset\.ini)?)?)?)?\$" \
      "^file $pf_re/NVQ 7\.1 USB Audio/My notes\.txt\$"
}

case_uninstall_planted_dll() {
  # A version.dll, a comctl32.dll and a bcrypt.dll (the stand-ins of the planted_dll case: the
  # uninstaller's one import outside the Known DLLs, and the two it loads at run time) beside
  # the installed NvqUninstall.exe, in both temporary folders where its copy used to run, and in
  # the copy's own folder as soon as it exists, with Wine told to take DLLs found on disk before
  # its own. The copy runs from a new folder under the protected records folder (Wine has no
  # %windir%\SystemTemp); neither process calls a function of any planted DLL, the planted
  # comctl32.dll is not even loaded (the manifest binds the common controls), and the removal
  # completes.
  local planted=(version comctl32 bcrypt) dll place
  local places=("$inst" "$drive_c/windows/temp" "$user_dir/AppData/Local/Temp")
  make_dist "$dist"
  set_windows_version win10
  run_setup "$dist/Setup.exe" install
  check_wizard_reached_finish
  check "the application started by Finish has ended" wait_for_app_start
  uninstall_helper end-apps NvqAudioStandInApp
  for place in "${places[@]}"; do
    mkdir -p "$place"
    for dll in "${planted[@]}"; do cp "$E2E_PLANTED/$dll.dll" "$place/"; done
  done
  local overrides=$WINEDLLOVERRIDES
  export WINEDLLOVERRIDES="$overrides;version,comctl32,bcrypt=n,b"
  start_uninstaller "/LOG=$uninstall_log_win"
  check "the copy's window is shown" [ -n "$(uninstall_helper text NvqUninstallForm 1001)" ]
  local copy_win copy_dir
  copy_win=$(tr -d '\r' < "$drive_c/uninstall.log" | sed -n 's/^.* started the copy \(.*\)\\NvqUninstall\.exe (elevated)$/\1/p')
  check "the elevated copy runs from a new folder in the records folder" \
      grep -qE '^C:\\ProgramData\\NVQ 73xx Setup\\NvqUninstall-[0-9a-f]{32}$' <<< "$copy_win"
  copy_dir=$drive_c/${copy_win#C:\\}
  copy_dir=${copy_dir//\\//}
  if [ -n "$copy_win" ] && [ -d "$copy_dir" ]; then
    places+=("$copy_dir")
    for dll in "${planted[@]}"; do cp "$E2E_PLANTED/$dll.dll" "$copy_dir/"; done
  fi
  uninstall_helper click NvqUninstallForm 1005
  uninstall_helper wait NvqUninstallForm 1006
  uninstall_helper click NvqUninstallForm 1006
  finish_uninstaller
  export WINEDLLOVERRIDES=$overrides
  check "exit code 0" [ "$uninstall_status" -eq 0 ]
  check "the copy ended" wait_for_copy_end
  expect_service Velmorix MISSING
  expect_no_path "$inst/NvqAudioCenter.exe"
  for place in "${places[@]}"; do
    for dll in "${planted[@]}"; do
      check "no function of $place/$dll.dll called" test ! -e "$place/$dll.dll.called"
    done
    check "$place/comctl32.dll not loaded" test ! -e "$place/comctl32.dll.loaded"
  done
  check "the copy and its folder go at the next restart" \
      grep -qF "${copy_win:-no copy}" <<< "$(pending_renames)"
}

case_uninstall_guarded() {
  # A journal with one line outside the installation's places is refused whole before anything
  # is removed (window and exit 1603, naming the journal and the line). With the journal as the
  # setup left it and a file held open, /S removes the rest, leaves that file to the next
  # restart and exits 3010.
  make_dist "$dist"
  set_windows_version win10
  run_setup "$dist/Setup.exe" install
  check_wizard_reached_finish
  check "the setup wrote its journal" test -f "$inst/InstallJournal.txt"
  uninstall_helper end-apps NvqAudioStandInApp
  local journal="$inst/InstallJournal.txt" lines
  cp "$journal" "$work/journal.txt"
  printf 'file\t64\tC:\\windows\\win.ini\r\n' >> "$journal"
  lines=$(wc -l < "$journal")

  start_uninstaller "/LOG=$uninstall_log_win"
  local refusal
  refusal=$(uninstall_helper text NvqUninstallForm 1001)
  check "refusal names the journal and the line" grep -qF \
      "The install journal $inst_win\\InstallJournal.txt is refused at line $lines (file 64 C:\\windows\\win.ini)" <<< "$refusal"
  uninstall_helper click NvqUninstallForm 1006
  finish_uninstaller
  check "refused: exit code 1603" [ "$uninstall_status" -eq 1603 ]
  check "the copy ended" wait_for_copy_end
  check_core_install English UserManual.txt
  check_app_shortcuts "NVQ/NVQ 7.1 USB Audio"
  expect_file "$inst/NvqUninstall.exe"

  cp "$work/journal.txt" "$journal"
  rm -f "$drive_c/uninstall.log" "$drive_c/release"
  "$wine64_bin" "$E2E_UNINSTALL_HELPER" hold "$inst_win\\bee.wav" 'C:\release' > "$work/hold.out" 2>/dev/null &
  local holder=$!
  check "bee.wav held open" wait_for_line HELD "$work/hold.out"
  run_uninstaller /S "/LOG=$uninstall_log_win"
  touch "$drive_c/release"
  wait "$holder"
  check "in use: exit code 3010" [ "$uninstall_status" -eq 3010 ]
  check "the copy ended" wait_for_copy_end
  check "the log says bee.wav goes at the next restart" log_has "in use, removed at the next restart: $inst_win\\bee.wav"
  check "bee.wav is scheduled for removal" grep -qF 'NVQ 7.1 USB Audio\bee.wav' <<< "$(pending_renames)"
  expect_service Velmorix MISSING
  expect_no_path "$inst/NvqAudioCenter.exe"
  expect_no_path "$drive_c/windows/system32/drivers/Tolvex.sys"
  expect_no_key 32 "$uninstall_key"
  expect_no_key 32 "$software"
  expect_no_key 64 'HKLM\System\CurrentControlSet\Services\Tolvex'
  check "no Run value" [ -z "$(reg_get 32 "$run_key" NvqAudioCenter)" ]
  expect_no_path "$programs/NVQ"
}

# A case that is not there (a misspelt name, or a sourced file that did not parse) fails: it
# must never pass by checking nothing.
if ! declare -F "case_$case_name" > /dev/null; then
  fail "no case named $case_name"
  finish_checks
  exit 1
fi
"case_$case_name"
finish_checks
