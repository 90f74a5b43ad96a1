; The NSIS peer of Setup.exe for the benchmark: the same job on the sample distribution, as
; closely as NSIS does it with its own pages and the plug-ins it ships (BgImage, LangDLL through
; Modern UI, System). A 64-bit installer, so that it runs under wine64 beside the setup's own
; x86_64 build. bench/run.sh builds it; the defines come from its command line:
;
;   DIST        host path of the sample distribution (the files packed by File)
;   DRIVER SERVICE APP UNINSTALL UPDATE   host paths of the setup's payload files
;   OUT         the installer to write
;   COMPRESSION off | zlib | lzma (solid)
;
; What the setup does and this script does not, and why, is in bench/README.md ("The NSIS
; peer"). The install section runs the setup's steps in the setup's order.
Unicode true
Target amd64-unicode
!if "${COMPRESSION}" == "off"
  SetCompress off
!else if "${COMPRESSION}" == "zlib"
  SetCompressor zlib
!else
  SetCompressor /SOLID lzma
!endif

; Each file is stored as it comes, as the setup embeds each payload resource (the application
; three times). The optimizer that looks for a copy of each file among the data already stored
; compares against all of it: minutes for the 3000-file bench tree.
SetDatablockOptimize off

!include MUI2.nsh
!include LogicLib.nsh

!define PRODUCT "NVQ 7.1 USB Audio"
!define SOFTWARE_KEY "Software\NVQ 73xx Software"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NVQ73xxAudioExt"
; Where the install page's span is written, for bench/run.sh: QueryPerformanceCounter at the
; start and end of the install work, the counter's frequency, and the counts it waited.
!define SPAN_FILE "$EXEDIR\nsis-span.txt"

Name "${PRODUCT}"
Caption "NVQ 7.1 USB Audio Setup (V1.0.0.0)"
OutFile "${OUT}"
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES64\${PRODUCT}"
ShowInstDetails nevershow

; The finish page offers the reboot, as the setup's does, preset to "later" as the setup's
; driver answers.
!define MUI_FINISHPAGE_REBOOTLATER_DEFAULT
!define MUI_CUSTOMFUNCTION_GUIINIT BackgroundWindow
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

Var Config        ; the distribution's AudioConfig.cfg
Var Waited        ; performance counts spent in Sleep during the install work
Var SpanStart

; <key> -> $R0: the part of $R1 before the first comma, $R2: the part after it (or "").
Function SplitComma
  StrCpy $R2 ""
  StrLen $R9 $R1
  StrCpy $R8 0
  ${DoWhile} $R8 < $R9
    StrCpy $R7 $R1 1 $R8
    ${If} $R7 == ","
      StrCpy $R0 $R1 $R8
      IntOp $R8 $R8 + 1
      StrCpy $R2 $R1 "" $R8
      Return
    ${EndIf}
    IntOp $R8 $R8 + 1
  ${Loop}
  StrCpy $R0 $R1
FunctionEnd

; What the setup does before its wizard answers: the device-ID groups and the audio defaults
; from the configuration into the registry, and the per-user copy of the configuration.
Function PublishSettings
  SetRegView 32
  ReadINIStr $0 $Config "USB_VID_PID" "2"
  WriteRegStr HKLM "Software\NVQ USB DeviceId Group" "1" $0
  ReadINIStr $0 $Config "USB_VID_PID" "1"
  WriteRegStr HKLM "Software\NVQ USB DeviceId Group" "2" $0
  ReadINIStr $0 $Config "HID_VID_PID" "1"
  WriteRegStr HKLM "Software\NVQ HID DeviceId Group" "1" $0

  ; The level map has the keys 1 to 19; an entry is "name,level".
  StrCpy $1 1
  ${DoWhile} $1 <= 19
    ReadINIStr $R1 $Config "EncValueMap" $1
    Call SplitComma
    ${If} $R0 != ""
    ${AndIf} $R1 != $R0
      IntOp $R2 $R2 + 0
      WriteRegDWORD HKLM "${SOFTWARE_KEY}\EncValueMap" $R0 $R2
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  ; EncEnable is written as 0 when missing; the others only when present.
  !macro DefaultSetting KEY VALUE
    ReadINIStr $R1 $Config "DefaultSet" "${KEY}"
    Call SplitComma
    IntOp $R0 $R0 + 0
    WriteRegDWORD HKLM "${SOFTWARE_KEY}" "${VALUE}" $R0
  !macroend
  !insertmacro DefaultSetting EncEnable EncEnable
  !insertmacro DefaultSetting VoiceMagicEnable VoiceMagicEnable
  !insertmacro DefaultSetting VoiceMagicLevel VoiceMagicLevel
  !insertmacro DefaultSetting V7ch1Scalar Virtual7ch1Scalar
  !insertmacro DefaultSetting EncScalar EncScalar
  !insertmacro DefaultSetting EncGpio EncGpio

  SetShellVarContext current
  ${IfNot} ${FileExists} "$APPDATA\${PRODUCT}\AudioConfig.cfg"
    CreateDirectory "$APPDATA\${PRODUCT}"
    CopyFiles /SILENT "$EXEDIR\AudioConfig.cfg" "$APPDATA\${PRODUCT}"
    SetFileAttributes "$APPDATA\${PRODUCT}\AudioConfig.cfg" NORMAL
    CopyFiles /SILENT "$EXEDIR\DefaultProfile.ini" "$APPDATA\${PRODUCT}"
    SetFileAttributes "$APPDATA\${PRODUCT}\DefaultProfile.ini" NORMAL
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $Config "$EXEDIR\AudioConfig.cfg"
  Call PublishSettings
  ; Loads the System plug-in now, so that its first use does not fall into the timed span.
  System::Call "kernel32::QueryPerformanceFrequency(*l .r0)"
  ; NSIS takes the language before its window exists (its texts cannot change after), so its
  ; language choice is a dialog of its own, and the background follows it.
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

; BgImage takes bitmaps only; bench/run.sh lays the skin picture of this screen size beside the
; installer as one.
Function BackgroundWindow
  BgImage::SetBg /FILLSCREEN "$EXEDIR\Background-nsis.bmp"
  BgImage::Redraw
FunctionEnd

Function .onGUIEnd
  BgImage::Destroy
FunctionEnd

!macro Now VAR
  System::Call "kernel32::QueryPerformanceCounter(*l .s)"
  Pop ${VAR}
!macroend

; The setup's service start: the service control manager starts it, then the state is polled
; every 300 ms while it is starting (the waits are counted apart, as the setup's are).
Function StartDeviceService
  System::Call "advapi32::OpenSCManagerW(p 0, p 0, i 0xF003F) p .r1"
  System::Call "advapi32::OpenServiceW(p r1, w 'Velmorix', i 0x14) p .r2"
  System::Call "advapi32::StartServiceW(p r2, i 0, p 0) i .r3"
  ${Do}
    ; SERVICE_STATUS: seven DWORDs; the second is the state (2: START_PENDING).
    System::Call "*(&i28) p .r4"
    System::Call "advapi32::QueryServiceStatus(p r2, p r4) i .r3"
    System::Call "*$4(i, i .r5)"
    System::Free $4
    ${If} $3 == 0
    ${OrIf} $5 != 2
      ${Break}
    ${EndIf}
    !insertmacro Now $6
    Sleep 300
    !insertmacro Now $7
    System::Int64Op $7 - $6
    Pop $7
    System::Int64Op $Waited + $7
    Pop $Waited
  ${Loop}
  System::Call "advapi32::CloseServiceHandle(p r2)"
  System::Call "advapi32::CloseServiceHandle(p r1)"
FunctionEnd

Section "Install"
  ; The language choice goes into the per-user copy, as the setup's Next does.
  SetShellVarContext current
  ${If} $LANGUAGE == ${LANG_GERMAN}
    WriteINIStr "$APPDATA\${PRODUCT}\AudioConfig.cfg" "Language" "DefaultLanguage" "Deutsch"
  ${Else}
    WriteINIStr "$APPDATA\${PRODUCT}\AudioConfig.cfg" "Language" "DefaultLanguage" "English"
  ${EndIf}
  ; The setup's install page shows its progress bar, no line per file: the peer neither (its
  ; details list and status line cost it more per file the more files there are).
  SetDetailsPrint none
  StrCpy $Waited 0
  !insertmacro Now $SpanStart

  ; STEP1: the filter driver's service key and file.
  SetRegView 64
  WriteRegDWORD HKLM "System\CurrentControlSet\Services\Tolvex" "ErrorControl" 1
  WriteRegDWORD HKLM "System\CurrentControlSet\Services\Tolvex" "Start" 3
  WriteRegDWORD HKLM "System\CurrentControlSet\Services\Tolvex" "Type" 1
  WriteRegExpandStr HKLM "System\CurrentControlSet\Services\Tolvex" "ImagePath" "System32\DRIVERS\Tolvex.sys"
  SetOutPath "$SYSDIR\drivers"
  File "/oname=Tolvex.sys" "${DRIVER}"

  ; STEP2: the service program, run once to register itself, its command values, its start.
  SetOutPath "$SYSDIR"
  File "/oname=Velmorix.exe" "${SERVICE}"
  ExecWait '"$SYSDIR\Velmorix.exe" /Service'
  SetRegView 32
  !macro PrivilegeValues SUFFIX PATH
    WriteRegStr HKLM "${SOFTWARE_KEY}" "UserPrivilegeExecution_${SUFFIX}0" '"${PATH}" -servicestart'
    WriteRegStr HKLM "${SOFTWARE_KEY}" "AdminPrivilegeExecution_${SUFFIX}1" '"${PATH}" -servicestart'
    WriteRegStr HKLM "${SOFTWARE_KEY}" "SystemPrivilegeExecution_${SUFFIX}2" '"${PATH}" -servicestart'
    WriteRegStr HKLM "${SOFTWARE_KEY}" "SystemPrivilegeExecutionOnBoot_${SUFFIX}3" '"${PATH}" -serviceboot'
    WriteRegStr HKLM "${SOFTWARE_KEY}" "AdminPrivilegeExecutionOnBoot_${SUFFIX}4" '"${PATH}" -serviceboot'
  !macroend
  !insertmacro PrivilegeValues C "$INSTDIR\NvqAudioCenter.exe"
  !insertmacro PrivilegeValues B "$INSTDIR\Plugin\NvqEffect\NvqEffect.exe"
  !insertmacro PrivilegeValues D "$INSTDIR\Plugin\NvqSoundEffect\NvqSoundEffect.exe"
  Call StartDeviceService

  ; STEP3: the main application, its Run value and its two shortcuts.
  SetOutPath "$INSTDIR"
  File "/oname=NvqAudioCenter.exe" "${APP}"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Run" "NvqAudioCenter" '"$INSTDIR\NvqAudioCenter.exe" -boot'
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\NVQ\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\NVQ\${PRODUCT}\NVQ Audio Center.lnk" "$INSTDIR\NvqAudioCenter.exe"
  SetShellVarContext current
  CreateShortCut "$DESKTOP\NVQ Audio Center.lnk" "$INSTDIR\NvqAudioCenter.exe"

  ; STEP4: the uninstaller, its shortcut and the uninstall entry.
  File "/oname=NvqUninstall.exe" "${UNINSTALL}"
  SetShellVarContext all
  CreateShortCut "$SMPROGRAMS\NVQ\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\NvqUninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "NVQ 7.1 USB Audio Extension"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$INSTDIR\NvqUninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\NvqUninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "1.0.0.0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "NVQ Audio"

  ; STEP5: the skin and language folders, the data files beside the setup, the update package.
  SetOutPath "$INSTDIR\Skin"
  File /r "${DIST}/Skin/*"
  SetOutPath "$INSTDIR\Language"
  File /r "${DIST}/Language/*"
  SetOutPath "$INSTDIR"
  File "${DIST}/AudioConfig.cfg"
  File "${DIST}/Setup.ico"
  File "${DIST}/bee.wav"
  File "${DIST}/DLLNQ_UsbAudio73xx_x32.dll"
  SetOutPath "$SYSDIR"
  File "/oname=Windows6.1-KB3033929-x64.msu" "${UPDATE}"

  ; STEP6: the manual of the chosen language and its shortcut.
  ${If} $LANGUAGE == ${LANG_GERMAN}
    StrCpy $0 "Deutsch"
    StrCpy $1 "Benutzerhandbuch.txt"
  ${Else}
    StrCpy $0 "English"
    StrCpy $1 "UserManual.txt"
  ${EndIf}
  SetOutPath "$INSTDIR\Manual\$0"
  ${If} $0 == "Deutsch"
    File "${DIST}/Manual/Deutsch/*"
  ${Else}
    File "${DIST}/Manual/English/*"
  ${EndIf}
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\NVQ User Manual.lnk" "$INSTDIR\Manual\$0\$1"

  ; STEP7, STEP8, STEP8.1: the plug-in folder and the two plug-in applications.
  SetOutPath "$INSTDIR\Plugin"
  File /r "${DIST}/Plugin/*"
  SetOutPath "$INSTDIR\Plugin\NvqEffect"
  File "/oname=NvqEffect.exe" "${APP}"
  SetOutPath "$INSTDIR\Plugin\NvqSoundEffect"
  File "/oname=NvqSoundEffect.exe" "${APP}"

  SetRebootFlag true
  System::Call "kernel32::Beep(i 500, i 100)"

  !insertmacro Now $0
  System::Call "kernel32::QueryPerformanceFrequency(*l .r1)"
  FileOpen $2 "${SPAN_FILE}" w
  FileWrite $2 "$SpanStart $0 $1 $Waited$\r$\n"
  FileClose $2
SectionEnd
