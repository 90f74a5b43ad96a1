// STEP2: the device service Velmorix. The running service is stopped and the applications are
// asked to exit, the service program for this bitness is written into the system directory and
// run once in its installation mode, the command lines with which the service starts the three
// applications are recorded, and the service is started.
#include <windows.h>

#include <iterator>
#include <string>

#include "base/product_names.h"
#include "base/trace.h"
#include "install/steps/payload.h"
#include "install/steps/steps.h"
#include "resources/resource_ids.h"
#include "system/app_exit.h"

namespace install {

namespace {

// The installation run registers the service and ends; it gets this long.
constexpr DWORD kInstallRunTimeoutMs = 100000;

constexpr PayloadCodes kServiceCodes = {0x80000201, 0x80000202};
constexpr DWORD kInstallRunTimedOut = 0x80000203;
constexpr DWORD kInstallRunNotStarted = 0x80000204;

DWORD InstallRunNotStarted(const std::wstring& servicePath) {
  Trace(L"***** Run %ls FAIL!, %lu *****\n", servicePath.c_str(), GetLastError());
  return kInstallRunNotStarted;
}

DWORD InstallRunTimedOut(const std::wstring& servicePath) {
  Trace(L"***** Wait for %ls FAIL! *****\n", servicePath.c_str());
  return kInstallRunTimedOut;
}

void WritePrivilegeValues(Recorder& recorder, const product::ServiceCommandValueNames& names,
                          const std::wstring& appPath) {
  const std::wstring quoted = L"\"" + appPath + L"\"";
  const std::wstring startCommand = quoted + L" -servicestart";
  const std::wstring bootCommand = quoted + L" -serviceboot";
  // Not checked: the service falls back to not starting an application it has no command for.
  for (const wchar_t* name : {names.userStart, names.adminStart, names.systemStart}) {
    recorder.WriteSoftwareString(product::kSoftwareKey, name, startCommand);
  }
  for (const wchar_t* name : {names.systemBoot, names.adminBoot}) {
    recorder.WriteSoftwareString(product::kSoftwareKey, name, bootCommand);
  }
}

std::wstring ServicePath(const MachineFacts& machine) {
  return machine.SystemFolder + product::kDeviceServiceName + L".exe";
}

}  // namespace

DWORD Install_Service(StepContext& step) {
  Recorder& recorder = step.recorder;
  // The service may not exist yet (a first installation).
  recorder.ControlService(product::kDeviceServiceName, product::kServiceStop);
  AskApplicationsToExit();
  step.Progress(30);

  // On 64-bit Windows the 64-bit service program goes into, and runs from, the real system
  // directory.
  const bool x64 = TakesX64Payloads(step.state.Machine);
  const std::wstring servicePath = ServicePath(step.state.Machine);
  const DWORD written =
      WritePayload(recorder, step.payloads, x64 ? kServiceX64ResourceId : kServiceX86ResourceId,
                   kServiceResourceType, servicePath, kServiceCodes, x64);
  if (written != 0) return written;
  step.Progress(40);

  switch (recorder.RegisterService(product::kDeviceServiceName, servicePath, x64,
                                   kInstallRunTimeoutMs)) {
    case 0: break;
    case 1:
    case kNotRecorded: return InstallRunNotStarted(servicePath);
    default: return InstallRunTimedOut(servicePath);
  }

  const AudioConfig& config = step.state.Config;
  const std::wstring mainAppPath = config.InstallPath + config.APPFileName + L".exe";
  Trace(L"%ls", mainAppPath.c_str());
  const std::wstring pluginPath = config.InstallPath + config.PluginFolderName + L"\\";
  const std::wstring effectAppPath =
      pluginPath + config.EffectAPPFileName + L"\\" + config.EffectAPPFileName + L".exe";
  Trace(L"%ls", effectAppPath.c_str());
  const std::wstring soundEffectAppPath =
      pluginPath + config.SoundEffectAPPFileName + L"\\" + config.SoundEffectAPPFileName + L".exe";
  Trace(L"%ls", soundEffectAppPath.c_str());

  // In the order of product::kServiceCommandValues.
  const std::wstring appPaths[] = {mainAppPath, effectAppPath, soundEffectAppPath};
  for (size_t app = 0; app < std::size(appPaths); ++app) {
    WritePrivilegeValues(recorder, product::kServiceCommandValues[app], appPaths[app]);
  }
  step.Progress(50);

  recorder.ControlService(product::kDeviceServiceName, product::kServiceStart);
  step.Progress(60);
  return 0;
}

std::wstring ServiceWrites(const InstallState& state) {
  return std::wstring(L"the ") + (TakesX64Payloads(state.Machine) ? L"x64" : L"x86") +
         L" service program " + ServicePath(state.Machine) + L", the service " +
         product::kDeviceServiceName + L" and the command values of its applications";
}

}  // namespace install
