#include "payloads/service/service_run.h"

#include <windows.h>

#include <string>

#include "base/handles.h"
#include "base/log_file.h"
#include "base/product_names.h"
#include "payloads/common/run_log.h"
#include "payloads/service/command_values.h"

namespace {

// Shared by the service's own thread and the control handler, which the dispatcher calls on the
// process's main thread. The handler only signals the kernel objects; every status report and
// log line comes from the service thread.
struct ServiceControls {
  KernelHandle stopRequested;    // manual-reset event
  KernelHandle updateRequested;  // semaphore: one count per control 128, none is lost
};

DWORD WINAPI HandleControl(DWORD control, DWORD, void*, void* context) {
  auto* controls = static_cast<ServiceControls*>(context);
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN: SetEvent(controls->stopRequested.Get()); return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE: return NO_ERROR;
    case product::kServiceReleaseDevice:
      ReleaseSemaphore(controls->updateRequested.Get(), 1, nullptr);
      return NO_ERROR;
    default: return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void ReportState(SERVICE_STATUS_HANDLE statusHandle, DWORD state, DWORD exitCode,
                 DWORD checkPoint) {
  SERVICE_STATUS status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  status.dwWin32ExitCode = exitCode;
  status.dwCheckPoint = checkPoint;
  status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 3000;
  SetServiceStatus(statusHandle, &status);
}

void LogCommandValues(const std::wstring& logPath) {
  for (const CommandValue& value : ReadCommandValues()) {
    AppendUtf8Line(logPath, value.present ? L"command " + value.name + L" = " + value.data
                                          : L"command " + value.name + L" absent");
  }
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
  const std::wstring logPath = LogPathBeside(OwnModulePath());
  ServiceControls controls;
  controls.stopRequested.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  controls.updateRequested.Reset(CreateSemaphoreW(nullptr, 0, 0x7fffffff, nullptr));
  const DWORD setupError = controls.stopRequested && controls.updateRequested
                               ? static_cast<DWORD>(NO_ERROR)
                               : GetLastError();

  const SERVICE_STATUS_HANDLE statusHandle =
      RegisterServiceCtrlHandlerExW(product::kDeviceServiceName, HandleControl, &controls);
  if (statusHandle == nullptr) return;  // nothing can be reported without it
  if (setupError != NO_ERROR) {
    ReportState(statusHandle, SERVICE_STOPPED, setupError, 0);
    return;
  }
  ReportState(statusHandle, SERVICE_START_PENDING, NO_ERROR, 1);
  AppendUtf8Line(logPath, L"service started");
  LogCommandValues(logPath);
  ReportState(statusHandle, SERVICE_RUNNING, NO_ERROR, 0);

  const HANDLE waits[] = {controls.stopRequested.Get(), controls.updateRequested.Get()};
  for (;;) {
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) {
      AppendUtf8Line(logPath, L"control " + std::to_wstring(product::kServiceReleaseDevice));
      continue;
    }
    break;  // stop requested, or the wait failed: either way the service ends
  }
  ReportState(statusHandle, SERVICE_STOP_PENDING, NO_ERROR, 1);
  AppendUtf8Line(logPath, L"service stopped");
  // The last report: after it the service control manager sends no more controls, so the
  // handles of `controls` can go.
  ReportState(statusHandle, SERVICE_STOPPED, NO_ERROR, 0);
}

}  // namespace

int RunServiceDispatcher() {
  std::wstring name(product::kDeviceServiceName);  // the table wants a writable string
  const SERVICE_TABLE_ENTRYW table[] = {{&name[0], ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
