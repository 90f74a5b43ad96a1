// The Windows update KB3033929 for 64-bit Windows 7 with a service pack: its package is written
// into the system directory on every Windows (from STEP5), and installed by STEP10 where it
// applies and is missing.
#include <windows.h>

#include "base/trace.h"
#include "install/engine.h"
#include "install/payload.h"
#include "install/product_names.h"
#include "resources/resource_ids.h"
#include "system/files.h"
#include "system/install_mgr.h"

namespace install {

namespace {

constexpr int kWindows7Family = 4;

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
  const std::wstring path = state_.InstallMgr.SystemFolder + product::kUpdatePackageFileName;
  const DWORD written =
      WritePayloadFile(kWindowPatchResourceId, kWindowPatchResourceType, path, kPackageCodes,
                       false);
  if (written != 0) return written;
  SetFileAttributesW(ExtendedLengthPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  return 0;
}

DWORD InstallEngine::Install_KB3033929() {
  TraceUpdateEnter(L"TMainForm::Install_KB3033929");
  if (state_.IsWow64 == 0) {
    Trace(L"##### The OS is 32-Bit #####\n");
    return 0;
  }
  if (state_.WindowsFamily != kWindows7Family) {
    Trace(L"##### The OS is not Win7 #####\n");
    return 0;
  }
  if (state_.ServicePackMajor == 0) {
    Trace(L"##### The OS is Win7, but not install the service pack! #####\n");
    return 0;
  }
  Trace(L"***** Service pack KDB3033929 not EXIST! *****\n");
  if (state_.InstallMgr.InstallWindowsUpdate(&updateInstallerRan_) != 0) return kUpdateNotStarted;
  return 0;
}

}  // namespace install
