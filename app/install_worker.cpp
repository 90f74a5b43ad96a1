// The install worker: the preparation, then the numbered steps in their fixed order. It
// touches no control; it talks to the window only through posted messages and shows its
// message boxes owned by the window.
#include <windows.h>

#include <cwchar>

#include "app/install_messages.h"
#include "app/main_form.h"
#include "base/trace.h"
#include "system/handles.h"
#include "system/services.h"

namespace {

constexpr DWORD kPauseBeforeFirstStepMs = 100;
constexpr DWORD kStep9PauseMs = 1000;
constexpr DWORD kPauseBeforeDoneMs = 500;
constexpr DWORD kBeepFrequency = 500;
constexpr DWORD kBeepDurationMs = 100;

// Opening the interface succeeds only while the audio extension's device is present.
constexpr const wchar_t* kExtensionDevicePath = L"\\\\.\\Class#UsbAudioExtension&0D5E&00";
constexpr const wchar_t* kDeviceServiceName = L"Velmorix";
constexpr const wchar_t* kFilterName = L"Tolvex";
constexpr DWORD kServiceStart = 0;
constexpr DWORD kServiceStop = 1;
constexpr DWORD kServiceUserControl = 128;
// KSCATEGORY_AUDIO; the device walk covers every class all the same.
constexpr GUID kAudioClassGuid = {
    0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
// The length of "USB\VID_0D5E&PID_73XX&REV_0100&MI_00".
constexpr DWORD kProbeHardwareIdLength = 36;
constexpr DWORD kLowerFiltersProperty = 18;  // SPDRP_LOWERFILTERS

struct Step {
  const wchar_t* traceLine;
  DWORD (TMainForm::*body)();
  const wchar_t* failureCode;  // nullptr: the result is not looked at
  bool needsPlugin;
};

// STEP1 to STEP8.1, in order.
constexpr Step kSteps[] = {
    {L"===== Install STEP1 =====\n", &TMainForm::Install_FilterDriver, L"(Code = 0x80000001)", false},
    {L"===== Install STEP2 =====\n", &TMainForm::Install_Service, L"(Code = 0x80000002)", false},
    {L"===== Install STEP3 =====\n", &TMainForm::Install_APP, L"(Code = 0x80000003)", false},
    {L"===== Install STEP4 =====\n", &TMainForm::Install_Uninstall, L"(Code = 0x80000004)", false},
    {L"===== Install STEP5 =====\n", &TMainForm::Copy_InstallFiles, L"(Code = 0x80000005)", false},
    {L"===== Install STEP6 =====\n", &TMainForm::Copy_UserManual, nullptr, false},
    {L"===== Install STEP7 =====\n", &TMainForm::Copy_Plugin, L"(Code = 0x80000007)", true},
    {L"===== Install STEP8 =====\n", &TMainForm::Install_EffectAPP, L"(Code = 0x80000008)", true},
    {L"===== Install STEP8.1 =====\n", &TMainForm::Install_SoundEffectAPP, L"(Code = 0x80000008)", true},
};
constexpr const wchar_t* kWindowsUpdateFailureCode = L"(Code = 0x80000006)";

}  // namespace

void BroadcastAppExit() {
  UINT exitMessage = RegisterWindowMessageW(kAppExitMessageName);
  if (exitMessage == 0) return;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(HWND_BROADCAST, exitMessage, 0, 0, SMTO_NORMAL, kAppExitTimeoutMs, &ignored);
}

DWORD WINAPI InstallThread(LPVOID parameter) {
  auto* form = static_cast<TMainForm*>(parameter);
  form->Install();
  Sleep(kPauseBeforeDoneMs);
  PostMessageW(form->Handle(), WM_INSTALL_DONE, 0, 0);
  return 0;
}

int TMainForm::PrepareInstall() {
  BroadcastAppExit();

  // The service may not be installed yet (a first installation): results are not used.
  ControlNamedService(kDeviceServiceName, kServiceStart);
  ControlNamedService(kDeviceServiceName, kServiceUserControl);
  ControlNamedService(kDeviceServiceName, kServiceStop);

  InstallMgr.DetachFilterAndRestartDevices(kAudioClassGuid, kProbeHardwareIdLength, ProbeDeviceIds,
                                           kFilterName, kLowerFiltersProperty);

  FileHandle device(CreateFileW(kExtensionDevicePath, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
  if (!device) return 0;
  device.Reset();
  ShowInstallMessage(Text(TextKey::LabelWarning1).text);
  return 1;
}

void TMainForm::Install() {
  TraceEnter(L"TMainForm::Install");
  if (PrepareInstall() != 0) return;

  Sleep(kPauseBeforeFirstStepMs);
  PostProgress(1);

  // The failure box shows the LabelWarning2 text as it was when the steps began.
  const std::wstring failureText = Text(TextKey::LabelWarning2).text;
  for (const Step& step : kSteps) {
    if (step.needsPlugin && PluginEnabled != 1) continue;
    // A close during the installation lets the running step finish and starts no other.
    if (CloseRequested()) return;
    Trace(L"%ls", step.traceLine);
    DWORD result = (this->*step.body)();
    if (result != 0 && step.failureCode != nullptr) {
      // After a close the user has left: the windows are hidden and no box is shown.
      if (!CloseRequested()) ShowInstallMessage(failureText + step.failureCode);
      return;
    }
  }

  if (CloseRequested()) return;
  Trace(L"===== Install STEP9 =====\n");
  Sleep(kStep9PauseMs);

  if (InstallWindowsKB == 1) {
    if (CloseRequested()) return;
    Trace(L"===== Install STEP10 =====\n");
    if (Install_KB3033929() != 0) {
      if (!CloseRequested()) ShowInstallMessage(failureText + kWindowsUpdateFailureCode);
      return;
    }
    RebootRequired = 1;
    PostProgress(100);
  }
  Beep(kBeepFrequency, kBeepDurationMs);
}
