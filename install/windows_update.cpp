// The Windows update KB3033929 for 64-bit Windows 7 with a service pack: its package is written
// into the system directory on every Windows (from STEP5), and installed by STEP10 where it
// applies and is missing.
#include <windows.h>

#include <string>

#include "app/main_form.h"
#include "base/trace.h"
#include "resources/resource_ids.h"
#include "system/install_mgr.h"

namespace {

constexpr const char* kTracePrefix = "NVQAudioControlSetup: ";
constexpr int kWindows7Family = 4;

constexpr DWORD kPackageNotWritten = 0x10000701;
constexpr DWORD kUpdateNotStarted = 0x80000501;

// The method names of these lines are kept as narrow text; they are plain ASCII.
void TraceUpdateEnter(const char* methodName) {
  std::string line = std::string(kTracePrefix) + " ==> " + methodName;
  Trace(L"%ls\n", std::wstring(line.begin(), line.end()).c_str());
}

}  // namespace

DWORD TMainForm::Copy_KB3033929() {
  TraceUpdateEnter("TMainForm::Copy_KB3033929");
  const int extracted =
      InstallMgr.ExtractUpdatePackage(kWindowPatchResourceId, kWindowPatchResourceType);
  if (extracted != 0) {
    Trace(L"***** Write update package FAIL!, %d *****\n", extracted);
    return kPackageNotWritten;
  }
  return 0;
}

DWORD TMainForm::Install_KB3033929() {
  TraceUpdateEnter("TMainForm::Install_KB3033929");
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
