// STEP1: the kernel filter driver, registered as a demand-start service and written into the
// drivers folder of the system directory.
#include <windows.h>

#include <string>

#include "base/product_names.h"
#include "base/trace.h"
#include "install/engine.h"
#include "install/steps/payload.h"
#include "resources/resource_ids.h"

namespace install {

namespace {

constexpr DWORD kServiceKeyFailed = 0x80000101;
constexpr PayloadCodes kDriverCodes = {0x80000102, 0x80000103};

DWORD ServiceKeyNotWritten() {
  Trace(L"***** Write %ls service key FAIL! *****\n", product::kFilterName);
  return kServiceKeyFailed;
}

}  // namespace

DWORD InstallEngine::Install_FilterDriver() {
  TraceEnter(L"TMainForm::Install_FilterDriver");

  if (recorder_.WriteDriverServiceKey(product::kFilterName) != 0) return ServiceKeyNotWritten();
  Progress(10);

  // A 32-bit setup on 64-bit Windows must write into the real drivers folder, not the WOW64
  // compatibility copy of system32.
  const bool wow64 = state_.Machine.IsWow64 != 0;
  const std::wstring driverPath =
      state_.Machine.SystemFolder + L"drivers\\" + product::kFilterName + L".sys";
  const DWORD written =
      WritePayload(recorder_, payloadCheck_, wow64 ? kDriverX64ResourceId : kDriverX86ResourceId,
                   kDriverResourceType, driverPath, kDriverCodes, wow64);
  if (written != 0) return written;

  Progress(20);
  return 0;
}

}  // namespace install
