// The Windows update KB3033929 for 64-bit Windows 7 with a service pack: its package is written
// into the system directory on every Windows (from STEP5), and installed by STEP10 where it
// applies and is missing.
#include <windows.h>

#include "app/main_form.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "system/install_mgr.h"

namespace {

constexpr int kWindows7Family = 4;

constexpr DWORD kPackageNotWritten = 0x10000701;
constexpr DWORD kUpdateNotStarted = 0x80000501;

void TraceUpdateEnter(const wchar_t* methodName) {
  Trace(L"NVQAudioControlSetup:  ==> %ls\n", methodName);
}

}  // namespace

DWORD TMainForm::Copy_KB3033929() {
  TraceUpdateEnter(L"TMainForm::Copy_KB3033929");
  const int extracted =
      InstallMgr.ExtractUpdatePackage(kWindowPatchResourceId, kWindowPatchResourceType);
  if (extracted != 0) {
    Trace(L"***** Write update package FAIL!, %d *****\n", extracted);
    return kPackageNotWritten;
  }
  return 0;
}

DWORD TMainForm::Install_KB3033929() {
  TraceUpdateEnter(L"TMainForm::Install_KB3033929");
  if (IsWow64 == 0) {
    Trace(L"##### The OS is 32-Bit #####\n");
    return 0;
  }
  if (WindowsFamily != kWindows7Family) {
    Trace(L"##### The OS is not Win7 #####\n");
    return 0;
  }
  if (ServicePackMajor == 0) {
    Trace(L"##### The OS is Win7, but not install the service pack! #####\n");
    return 0;
  }
  Trace(L"***** Service pack KDB3033929 not EXIST! *****\n");
  if (InstallMgr.InstallWindowsUpdate() != 0) return kUpdateNotStarted;
  return 0;
}
