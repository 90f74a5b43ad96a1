#include "payloads/service/service_install.h"

#include <windows.h>

#include "base/handles.h"
#include "base/log_file.h"
#include "base/product_names.h"
#include "payloads/common/run_log.h"

InstallResult InstallService(const std::wstring& programPath, const std::wstring& logPath) {
  if (programPath.empty()) return InstallResult::kNoModulePath;
  ServiceHandle manager(
      OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
  if (!manager) {
    AppendUtf8Line(logPath, L"install: service manager not opened, error " +
                                std::to_wstring(GetLastError()));
    return InstallResult::kNoServiceManager;
  }
  // Quoted, so that a folder with spaces cannot be read as a shorter program path.
  const std::wstring binaryPath = L"\"" + programPath + L"\"";
  ServiceHandle service(CreateServiceW(manager.Get(), product::kDeviceServiceName,
                                       product::kDeviceServiceName, SERVICE_QUERY_STATUS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                       SERVICE_ERROR_NORMAL, binaryPath.c_str(), nullptr, nullptr,
                                       nullptr, nullptr, nullptr));
  if (service) {
    AppendUtf8Line(logPath, L"install: created " + binaryPath);
    return InstallResult::kInstalled;
  }
  const DWORD createError = GetLastError();
  if (createError != ERROR_SERVICE_EXISTS) {
    AppendUtf8Line(logPath, L"install: create failed, error " + std::to_wstring(createError));
    return InstallResult::kCreateFailed;
  }

  service.Reset(OpenServiceW(manager.Get(), product::kDeviceServiceName, SERVICE_CHANGE_CONFIG));
  if (!service ||
      !ChangeServiceConfigW(service.Get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                            SERVICE_ERROR_NORMAL, binaryPath.c_str(), nullptr, nullptr, nullptr,
                            nullptr, nullptr, product::kDeviceServiceName)) {
    AppendUtf8Line(logPath, L"install: update failed, error " + std::to_wstring(GetLastError()));
    return InstallResult::kUpdateFailed;
  }
  AppendUtf8Line(logPath, L"install: updated " + binaryPath);
  return InstallResult::kInstalled;
}
