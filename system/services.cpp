#include "system/services.h"

#include <windows.h>
#include <winsvc.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/trace.h"

namespace {

constexpr DWORD kStartControl = 0;
constexpr DWORD kStopControl = 1;
constexpr int kStatusPolls = 30;
constexpr DWORD kStatusPollMs = 300;

const wchar_t kServicesKey[] = L"SYSTEM\\CurrentControlSet\\Services\\";
const wchar_t kDriversFolder[] = L"System32\\DRIVERS\\";

// A failing query counts as "not yet": a service that is just changing state may briefly not
// answer.
bool WaitForState(SC_HANDLE service, DWORD state) {
  for (int poll = 0; poll < kStatusPolls; ++poll) {
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service, &status) && status.dwCurrentState == state) return true;
    Sleep(kStatusPollMs);
  }
  return false;
}

LONG WriteDword(HKEY key, const wchar_t* name, DWORD data) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                        sizeof(data));
}

// An empty name would put the driver's values on the Services key itself, and a backslash
// would create a nested key that no service reads.
bool IsSingleKeyName(const std::wstring& name) {
  return !name.empty() && name.find(L'\\') == std::wstring::npos;
}

}  // namespace

ServiceControl ControlNamedService(const std::wstring& serviceName, DWORD control) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return ServiceControl::kManagerNotOpened;
  ServiceHandle service(OpenServiceW(manager.Get(), serviceName.c_str(), SERVICE_ALL_ACCESS));
  if (!service) return ServiceControl::kServiceNotOpened;
  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service.Get(), &status)) return ServiceControl::kStatusNotQueried;

  if (control == kStopControl) {
    if (status.dwCurrentState == SERVICE_STOPPED) return ServiceControl::kDone;
    if (!ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) {
      return ServiceControl::kStopRequestFailed;
    }
    return WaitForState(service.Get(), SERVICE_STOPPED) ? ServiceControl::kDone
                                                        : ServiceControl::kNotStopped;
  }
  if (control == kStartControl) {
    if (status.dwCurrentState == SERVICE_RUNNING) return ServiceControl::kDone;
    if (!StartServiceW(service.Get(), 0, nullptr)) return ServiceControl::kStartRequestFailed;
    return WaitForState(service.Get(), SERVICE_RUNNING) ? ServiceControl::kDone
                                                        : ServiceControl::kNotRunning;
  }
  // A stopped service, or one that does not know the code, refuses it; the caller does not
  // depend on the service acting on it.
  ControlService(service.Get(), control, &status);
  return ServiceControl::kDone;
}

Result WriteDriverServiceKey(const std::wstring& driverName) {
  if (!IsSingleKeyName(driverName)) return Result::Failure(ERROR_INVALID_NAME);
  const std::wstring keyPath = kServicesKey + driverName;
  const std::wstring imagePath = kDriversFolder + driverName + L".sys";

  RegKey key;
  if (const LONG created =
          RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr);
      created != ERROR_SUCCESS) {
    return Result::FromStatus(created);
  }
  const DWORD imageBytes = static_cast<DWORD>((imagePath.size() + 1) * sizeof(wchar_t));
  // A key without one of these is a driver Windows does not load: each write counts.
  for (const LONG written :
       {WriteDword(key.Get(), L"ErrorControl", SERVICE_ERROR_NORMAL),
        WriteDword(key.Get(), L"Start", SERVICE_DEMAND_START),
        WriteDword(key.Get(), L"Type", SERVICE_KERNEL_DRIVER),
        RegSetValueExW(key.Get(), L"ImagePath", 0, REG_EXPAND_SZ,
                       reinterpret_cast<const BYTE*>(imagePath.c_str()), imageBytes)}) {
    if (written != ERROR_SUCCESS) return Result::FromStatus(written);
  }
  return Result::FromStatus(RegFlushKey(key.Get()));
}

ServiceInstallRun RunServiceInstallation(const std::wstring& programPath, DWORD timeoutMs) {
  const std::wstring commandText = L"\"" + programPath + L"\" " + product::kServiceInstallArgument;
  // CreateProcessW may write into the command line; it gets its own copy.
  std::vector<wchar_t> commandLine(commandText.begin(), commandText.end());
  commandLine.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      HIGH_PRIORITY_CLASS, nullptr, nullptr, &startup, &started)) {
    return ServiceInstallRun::kNotStarted;
  }
  // Declared in this order so that the thread handle is closed before the process handle.
  KernelHandle process(started.hProcess);
  KernelHandle thread(started.hThread);
  // The setup may be ended while it waits; the log then says what was left running.
  Trace(L"##### Service installation run %lu started: %ls #####\n", started.dwProcessId,
        commandText.c_str());
  return WaitForSingleObject(thread.Get(), timeoutMs) == WAIT_OBJECT_0
             ? ServiceInstallRun::kEnded
             : ServiceInstallRun::kTimedOut;
}
