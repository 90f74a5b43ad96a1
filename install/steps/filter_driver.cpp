// STEP1: the kernel filter driver, registered as a demand-start service and written into the
// drivers folder of the system directory.
#include <windows.h>

#include <string>

#include "base/product_names.h"
#include "base/trace.h"
#include "install/steps/payload.h"
#include "install/steps/steps.h"
#include "resources/resource_ids.h"

namespace install {

namespace {

constexpr DWORD kServiceKeyFailed = 0x80000101;
constexpr PayloadCodes kDriverCodes = {0x80000102, 0x80000103};

DWORD ServiceKeyNotWritten() {
  Trace(L"***** Write %ls service key FAIL! *****\n", product::kFilterName);
  return kServiceKeyFailed;
}

std::wstring DriverPath(const MachineFacts& machine) {
  return machine.SystemFolder + L"drivers\\" + product::kFilterName + L".sys";
}

}  // namespace

DWORD Install_FilterDriver(StepContext& step) {
  TraceEnter(L"TMainForm::Install_FilterDriver");

  if (step.recorder.WriteDriverServiceKey(product::kFilterName) != 0) {
    return ServiceKeyNotWritten();
  }
  step.Progress(10);

  // A 32-bit setup on 64-bit Windows must write into the real drivers folder, not the WOW64
  // compatibility copy of system32.
  const bool x64 = TakesX64Payloads(step.state.Machine);
  const DWORD written =
      WritePayload(step.recorder, step.payloads, x64 ? kDriverX64ResourceId : kDriverX86ResourceId,
                   kDriverResourceType, DriverPath(step.state.Machine), kDriverCodes, x64);
  if (written != 0) return written;

  step.Progress(20);
  return 0;
}

std::wstring FilterDriverWrites(const InstallState& state) {
  return std::wstring(L"the service key ") + product::kFilterName + L", the " +
         (TakesX64Payloads(state.Machine) ? L"x64" : L"x86") + L" driver " +
         DriverPath(state.Machine);
}

}  // namespace install
