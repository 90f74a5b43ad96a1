#!/usr/bin/env bash
# End-to-end cases: each runs Setup.exe from a sample distribution in a fresh copy of the run's
# prefix, drives it with e2e_driver and checks what it left on the platform.
#
#   e2e_cases.sh <case>
#
# Cases: driver_standin full_install options_set options_missing plugin_missing win7_update
#        bad_group long_path second_run devid_tool cancel_install win7_update_present
#        bench_smoke
set -uo pipefail
case_name=${1:?usage: e2e_cases.sh <case>}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1366x768x24" bash "$0" "$@"
fi
# shellcheck source=tests/e2e/e2e_lib.sh
source "$here/e2e_lib.sh"

prepare_prefix "$case_name"

if setup_is_x64; then pf="Program Files"; sysdir=$drive_c/windows/system32; else
  pf="Program Files (x86)"; sysdir=$drive_c/windows/syswow64; fi
inst="$drive_c/$pf/NVQ 7.1 USB Audio"
inst_win="C:\\$pf\\NVQ 7.1 USB Audio"
programs="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
profile="$user_dir/AppData/Roaming/NVQ 7.1 USB Audio"
software='HKLM\Software\NVQ 73xx Software'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\NVQ73xxAudioExt'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
dist=$drive_c/dist

# ---- checks shared by the cases ----

check_wizard_reached_finish() {
  check "driver ran to the end" [ "$driver_status" -eq 0 ]
  check "language page shown" has_line "PAGE language"
  check "finish page shown" has_line "PAGE finish"
  check "setup ended after Finish" has_line "ENDED "
  check "no crash" lacks_match '^CRASH '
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
  expect_reg 32 "$uninstall_key" UninstallString REG_SZ "$inst_win\\NvqUninstall.exe"
  expect_reg 32 "$uninstall_key" DisplayIcon REG_SZ "$inst_win\\NvqUninstall.exe"
  expect_reg 32 "$uninstall_key" Publisher REG_SZ "NVQ Audio"
  check "DisplayVersion is a four-part version" \
      bash -c "[[ '$(reg_get 32 "$uninstall_key" DisplayVersion)' =~ ^REG_SZ\|[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]]"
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
  # the code of STEP8, one box, and the sequence stops.
  make_dist "$dist"
  rm -rf "$dist/Plugin/NvqSoundEffect"
  set_windows_version win10
  run_setup "$dist/Setup.exe" plugin
  check_wizard_reached_finish
  check "one failure box after the tip" [ "$(boxes)" -eq 2 ]
  check "failure box: LabelWarning2 and the code" has_line \
      "BOX owner=TMainForm caption=Install text=Installation failed. Please restart Windows and run the setup again.(Code = 0x80000008)"
  check "stops after STEP8.1" [ "$(trace_steps)" = "STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEP7 STEP8 STEP8.1" ]
  check "progress stays at 98" [ "$(final_progress)" = 98 ]
  expect_file "$inst/Plugin/NvqEffect/NvqEffect.exe"
  expect_no_path "$inst/Plugin/NvqSoundEffect"
}

case_win7_update() {
  # Windows 7 SP1 x64 without KB3033929: STEP10 starts the package through the shell, and no
  # program is associated with .msu here. The 64-bit test build takes the same path as the
  # 32-bit product under WOW64.
  make_dist "$dist"
  run_setup "$dist/Setup.exe" win7 --language Deutsch
  check_wizard_reached_finish
  check "the update's package file is written on every Windows" test -f "$sysdir/Windows6.1-KB3033929-x64.msu"
  check "update absent traced" has_line "TRACE ***** Service pack KDB3033929 not EXIST! *****"
  check "failure box with the update step's code" has_line \
      "BOX owner=TMainForm caption=Install text=Die Installation ist fehlgeschlagen. Bitte starten Sie Windows neu und führen Sie das Setup erneut aus.(Code = 0x80000006)"
  check "one box" [ "$(boxes)" -eq 1 ]
  check "all steps ran" [ "$(trace_steps)" = "STEP1 STEP2 STEP3 STEP4 STEP5 STEP6 STEP7 STEP8 STEP8.1 STEP9 STEP10" ]
  check "no progress 100" [ "$(final_progress)" = 98 ]
  check "no reboot preset" has_match '^CONTROL rebootradio shown=1 enabled=1 checked=0 '
  check "driver did not need to change the choice" lacks_match '^PRESS norebootradio$'
  check_core_install Deutsch Benutzerhandbuch.txt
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
  # A USB group entry with an empty code: the program ends while the wizard is shown, without
  # any box, before anything is published. Then a missing HID section: the USB group is
  # published, the HID group and the audio defaults are not.
  make_dist "$dist"
  sed -i 's/^\(1=USB[^,]*\),.*\r$/\1,\r/' "$dist/AudioConfig.cfg"
  run_setup "$dist/Setup.exe" bad_usb
  check "ended by itself" [ "$driver_status" -eq 0 ]
  check "no language page" lacks_match '^PAGE '
  check "no box" [ "$(boxes)" -eq 0 ]
  check "ended silently" has_match '^(NOWINDOW|NOPAGE) '
  expect_no_key 32 'HKLM\Software\NVQ USB DeviceId Group'
  expect_no_key 32 'HKLM\Software\NVQ HID DeviceId Group'
  expect_no_key 32 "$software"

  make_dist "$dist"
  sed -i '/^\[HID_VID_PID\]/,$d' "$dist/AudioConfig.cfg"
  run_setup "$dist/Setup.exe" no_hid
  check "no language page" lacks_match '^PAGE '
  check "no box" [ "$(boxes)" -eq 0 ]
  expect_key 32 'HKLM\Software\NVQ USB DeviceId Group'
  expect_no_key 32 'HKLM\Software\NVQ HID DeviceId Group'
  expect_no_key 32 "$software"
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

"case_$case_name"
finish_checks
