// The Windows update KB3033929 for 64-bit Windows 7 with a service pack: its package is written
// into the system directory on every Windows (from STEP5), and installed by STEP10 where it
// applies and is missing.
#include <windows.h>

#include "base/product_names.h"
#include "base/trace.h"
#include "install/engine.h"
#include "install/steps/payload.h"
#include "resources/resource_ids.h"
#include "system/machine_facts.h"

namespace install {

namespace {

constexpr PayloadCodes kPackageCodes = {0x10000701, 0x10000701};
constexpr DWORD kUpdateNotStarted = 0x80000501;

void TraceUpdateEnter(const wchar_t* methodName) {
  Trace(L"NVQAudioControlSetup:  ==> %ls\n", methodName);
}

}  // namespace

// Through the system folder with redirection on: the 32-bit setup's package lies in SysWOW64 on
// 64-bit Windows, with the other files of 32-bit programs, as the install journal records it
// (view 32). The update step starts it by that folder's own name (CInstallMgr).
DWORD InstallEngine::Copy_KB3033929() {
  TraceUpdateEnter(L"TMainForm::Copy_KB3033929");
  const std::wstring path = state_.Machine.SystemFolder + product::kUpdatePackageFileName;
  // A written file has normal attributes.
  return WritePayload(recorder_, payloadCheck_, kWindowPatchResourceId,
                      kWindowPatchResourceType, path, kPackageCodes, false);
}

DWORD InstallEngine::Install_KB3033929() {
  TraceUpdateEnter(L"TMainForm::Install_KB3033929");
  if (!UpdateAppliesTo(state_.Machine.IsWow64 != 0, state_.Machine)) return 0;
  Trace(L"***** Service pack KDB3033929 not EXIST! *****\n");
  if (recorder_.InstallWindowsUpdate(&updateInstallerRan_) != 0) return kUpdateNotStarted;
  return 0;
}

}  // namespace install
