// STEP1: the kernel filter driver Tolvex, registered as a demand-start service and written into
// the drivers folder of the system directory.
#include <windows.h>

#include <string>

#include "app/main_form.h"
#include "base/trace.h"
#include "system/install_mgr.h"
#include "system/resources.h"
#include "system/services.h"
#include "install/step_trace.h"
#include "resources/resource_ids.h"

namespace {

constexpr const wchar_t* kDriverName = L"Tolvex";

constexpr DWORD kServiceKeyFailed = 0x80000101;
constexpr DWORD kDriverResourceMissing = 0x80000102;
constexpr DWORD kDriverWriteFailed = 0x80000103;

}  // namespace

DWORD TMainForm::Install_FilterDriver() {
  TraceEnter(L"TMainForm::Install_FilterDriver");

  if (WriteDriverServiceKey(kDriverName) != 0) {
    Trace(L"***** Write %ls service key FAIL! *****\n", kDriverName);
    return kServiceKeyFailed;
  }
  PostProgress(10);

  {
    // A 32-bit setup on 64-bit Windows must write into the real drivers folder, not the
    // WOW64 compatibility copy of system32.
    INSTALL_MGR::FsRedirectionSwitch redirection =
        INSTALL_MGR::SwitchOffFsRedirection(IsWow64 != 0);

    const WORD resourceId = IsWow64 != 0 ? kDriverX64ResourceId : kDriverX86ResourceId;
    DWORD size = 0;
    const void* driver = LoadPayloadResource(resourceId, kDriverResourceType, &size);
    if (driver == nullptr) {
      TracePayloadMissing(kDriverResourceType, resourceId);
      return kDriverResourceMissing;
    }

    const std::wstring driverPath =
        Config.SystemFolder + L"drivers\\" + kDriverName + L".sys";
    const int written = WriteBufferToFile(driverPath, driver, size);
    if (written != 0) {
      TraceFileWriteFailed(driverPath, written);
      return kDriverWriteFailed;
    }
  }

  PostProgress(20);
  return 0;
}
