// The Windows update KB3033929 for 64-bit Windows 7 with a service pack: its package is written
// into the system directory on every Windows (from STEP5), and installed by STEP10 where the
// plan found that it applies and Windows does not have it yet. STEP9, the pause before it.
#include <windows.h>

#include <string>

#include "base/product_names.h"
#include "base/trace.h"
#include "install/steps/payload.h"
#include "install/steps/previous_version.h"
#include "install/steps/steps.h"
#include "resources/resource_ids.h"
#include "system/machine_facts.h"

namespace install {

namespace {

constexpr DWORD kStep9PauseMs = 1000;

constexpr PayloadCodes kPackageCodes = {0x10000701, 0x10000701};
constexpr DWORD kUpdateNotStarted = 0x80000501;

void TraceUpdateEnter(const wchar_t* methodName) {
  Trace(L"NVQAudioControlSetup:  ==> %ls\n", methodName);
}

}  // namespace

bool WindowsUpdateApplies(const MachineFacts& machine) {
  // The update is for Windows itself, so Windows' own bitness decides: a 32-bit setup under
  // WOW64 on a 64-bit Windows that is not x64 (ARM64) is no reason to install it.
  return UpdateAppliesTo(machine.Is64BitWindows != 0, machine);
}

// Through the system folder with redirection on: the 32-bit setup's package lies in SysWOW64 on
// 64-bit Windows, with the other files of 32-bit programs, as the install journal records it
// (view 32). The update step starts it by that folder's own name (CInstallMgr).
std::wstring UpdatePackagePath(const MachineFacts& machine) {
  return machine.SystemFolder + product::kUpdatePackageFileName;
}

DWORD Copy_KB3033929(StepContext& step) {
  TraceUpdateEnter(L"TMainForm::Copy_KB3033929");
  // A written file has normal attributes.
  return WritePayload(step.recorder, step.payloads, kWindowPatchResourceId,
                      kWindowPatchResourceType, UpdatePackagePath(step.state.Machine),
                      kPackageCodes, false);
}

DWORD PauseBeforeUpdate(StepContext& step) {
  // After every step that installs files and before the update, which cannot be undone: what an
  // earlier version left and this one replaces goes inside the run, so a failure puts it back.
  RemoveEarlierVersion(step.recorder, step.state);
  Sleep(kStep9PauseMs);
  return 0;
}

DWORD Install_KB3033929(StepContext& step) {
  TraceUpdateEnter(L"TMainForm::Install_KB3033929");
  if (!step.state.WindowsUpdateApplies) return 0;
  Trace(L"***** Service pack KDB3033929 not EXIST! *****\n");
  if (step.recorder.InstallWindowsUpdate(&step.updateInstallerRan) != 0) return kUpdateNotStarted;
  return 0;
}

std::wstring PauseWrites(const InstallState& state) {
  if (state.Version != VersionAction::kUpgrade && state.Version != VersionAction::kDowngrade) {
    return L"nothing (a pause)";
  }
  return L"nothing new: it takes off what version " + state.InstalledVersion +
         L" installed and this one does not, then pauses";
}

std::wstring WindowsUpdateWrites(const InstallState& state) {
  if (!state.WindowsUpdateApplies) return L"nothing: the update is not for this Windows";
  return L"the update from " + state.Machine.SystemFolderForAnyBitness +
         product::kUpdatePackageFileName + L", unless Windows has it";
}

}  // namespace install
