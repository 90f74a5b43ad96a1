// STEP2: the device service Velmorix. The running service is stopped and the applications are
// asked to exit, the service program for this bitness is written into the system directory and
// run once in its installation mode, the command lines with which the service starts the three
// applications are recorded, and the service is started.
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/trace.h"
#include "install/engine.h"
#include "install/payload.h"
#include "resources/resource_ids.h"
#include "system/app_exit.h"
#include "system/install_mgr.h"
#include "system/registry.h"
#include "system/services.h"

namespace install {

namespace {

// The installation run registers the service and ends; it gets this long.
constexpr DWORD kInstallRunTimeoutMs = 100000;

constexpr PayloadCodes kServiceCodes = {0x80000201, 0x80000202};
constexpr DWORD kInstallRunTimedOut = 0x80000203;
constexpr DWORD kInstallRunNotStarted = 0x80000204;

void WritePrivilegeValues(const product::ServiceCommandValueNames& names,
                          const std::wstring& appPath) {
  const std::wstring quoted = L"\"" + appPath + L"\"";
  const std::wstring startCommand = quoted + L" -servicestart";
  const std::wstring bootCommand = quoted + L" -serviceboot";
  // Not checked: the service falls back to not starting an application it has no command for.
  WriteSoftwareString(product::kSoftwareKey, names.userStart, startCommand);
  WriteSoftwareString(product::kSoftwareKey, names.adminStart, startCommand);
  WriteSoftwareString(product::kSoftwareKey, names.systemStart, startCommand);
  WriteSoftwareString(product::kSoftwareKey, names.systemBoot, bootCommand);
  WriteSoftwareString(product::kSoftwareKey, names.adminBoot, bootCommand);
}

DWORD InstallRunNotStarted(const std::wstring& servicePath) {
  Trace(L"***** Run %ls FAIL!, %lu *****\n", servicePath.c_str(), GetLastError());
  return kInstallRunNotStarted;
}

DWORD InstallRunTimedOut(const std::wstring& servicePath) {
  Trace(L"***** Wait for %ls FAIL! *****\n", servicePath.c_str());
  return kInstallRunTimedOut;
}

// Runs the service program once with " /Service" and waits for its primary thread. The program
// is named as the application and quoted on the command line, so a system folder with spaces
// cannot make Windows start a different program from a leading part of the path.
// 0 ended in time; kInstallRunNotStarted; kInstallRunTimedOut.
DWORD RunServiceInstallation(const std::wstring& servicePath) {
  const std::wstring commandText =
      L"\"" + servicePath + L"\" " + product::kServiceInstallArgument;
  // CreateProcessW may write into the command line; it gets its own copy.
  std::vector<wchar_t> commandLine(commandText.begin(), commandText.end());
  commandLine.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(servicePath.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      HIGH_PRIORITY_CLASS, nullptr, nullptr, &startup, &started)) {
    return InstallRunNotStarted(servicePath);
  }
  // Declared in this order so that the thread handle is closed before the process handle.
  KernelHandle process(started.hProcess);
  KernelHandle thread(started.hThread);

  if (WaitForSingleObject(thread.Get(), kInstallRunTimeoutMs) != WAIT_OBJECT_0) {
    return InstallRunTimedOut(servicePath);
  }
  return 0;
}

}  // namespace

DWORD InstallEngine::Install_Service() {
  // The service may not exist yet (a first installation).
  ControlNamedService(product::kDeviceServiceName, product::kServiceStop);
  AskApplicationsToExit();
  Progress(30);

  const AudioConfig& config = state_.Config;
  {
    // On 64-bit Windows the 64-bit service program goes into, and runs from, the real system
    // directory.
    const bool wow64 = state_.Machine.IsWow64 != 0;
    INSTALL_MGR::FsRedirectionSwitch redirection = INSTALL_MGR::SwitchOffFsRedirection(wow64);

    const WORD resourceId = wow64 ? kServiceX64ResourceId : kServiceX86ResourceId;
    const std::wstring servicePath =
        state_.Machine.SystemFolder + product::kDeviceServiceName + L".exe";
    const DWORD written =
        WritePayloadFile(resourceId, kServiceResourceType, servicePath, kServiceCodes,
                         wow64);
    if (written != 0) return written;
    Progress(40);

    transaction_.BeforeServiceRegistration(product::kDeviceServiceName);
    const DWORD runResult = RunServiceInstallation(servicePath);
    if (runResult != 0) return runResult;

    const std::wstring mainAppPath = config.InstallPath + config.APPFileName + L".exe";
    Trace(L"%ls", mainAppPath.c_str());
    const std::wstring pluginPath = config.InstallPath + config.PluginFolderName + L"\\";
    const std::wstring effectAppPath = pluginPath + config.EffectAPPFileName + L"\\" +
                                       config.EffectAPPFileName + L".exe";
    Trace(L"%ls", effectAppPath.c_str());
    const std::wstring soundEffectAppPath = pluginPath + config.SoundEffectAPPFileName + L"\\" +
                                            config.SoundEffectAPPFileName + L".exe";
    Trace(L"%ls", soundEffectAppPath.c_str());

    // In the order of product::kServiceCommandValues.
    const std::wstring appPaths[] = {mainAppPath, effectAppPath, soundEffectAppPath};
    for (size_t app = 0; app < std::size(appPaths); ++app) {
      WritePrivilegeValues(product::kServiceCommandValues[app], appPaths[app]);
    }
  }
  Progress(50);

  ControlNamedService(product::kDeviceServiceName, product::kServiceStart);
  Progress(60);
  return 0;
}

}  // namespace install
