// What the engine learns before the steps: the environment and configuration of the run, the
// device-ID groups, the per-user profile folder and the install options.
#include <windows.h>

#include <string>

#include "base/trace.h"
#include "config/language_text.h"
#include "config/profile.h"
#include "install/engine.h"
#include "install/product_names.h"
#include "system/files.h"

namespace install {

namespace {

int QueryIsWow64() {
  // A 64-bit build of the setup (the test build on machines without 32-bit Wine) runs on
  // 64-bit Windows just as the 32-bit setup does under WOW64, and takes the same paths.
  if (sizeof(void*) == 8) return 1;
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  // Looked up by name: kernel32 of older Windows lacks it.
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  auto isWow64Process = kernel == nullptr ? nullptr
                                          : reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(
                                                GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  if (isWow64Process == nullptr || !isWow64Process(GetCurrentProcess(), &wow64)) return 0;
  return wow64 ? 1 : 0;
}

std::wstring EnvironmentValue(const wchar_t* name) {
  std::wstring value;
  if (DWORD needed = GetEnvironmentVariableW(name, nullptr, 0); needed > 0) {
    value.resize(needed);
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(length < needed ? length : 0);
  }
  return value;
}

}  // namespace

std::wstring InstallState::ConfigFilePath() const {
  return Config.SourceFolderFullPath + product::kConfigFileName;
}

void InstallEngine::ReadEnvironment(const std::wstring& programPath) {
  state_.ProgramPath = programPath;
  GetFileVersionText(programPath, state_.SetupVersion);
  state_.IsWow64 = QueryIsWow64();
  state_.WindowsFamily = 2;
  if (GetWindowsVersion(&state_.WindowsFamily, &state_.WindowsVersionCode,
                        &state_.ServicePackMajor) != 0) {
    Trace(L"***** Get Windows Version FAIL! *****\n");
  }
  LoadAudioConfig(product::kConfigFileName, programPath, state_.Config);

  INSTALL_MGR::_REG_UNINSTALL_INFO& info = state_.UninstallInfo;
  const AudioConfig& config = state_.Config;
  info.KeyPath = product::kUninstallKeyPath;
  info.DisplayName = config.UninstallDisplayName;
  info.UninstallerPath = config.InstallPath + config.UninstallFileName + L".exe";
  // A command line: quoted, so that a path with spaces names one program.
  info.UninstallString = L"\"" + info.UninstallerPath + L"\"";
  info.DisplayIcon = info.UninstallerPath;
  info.DisplayVersion = state_.SetupVersion;
  info.Publisher = config.Publisher;
}

int InstallEngine::PublishDeviceIdGroups() {
  if (Save_DeviceIdGroup(state_.UsbDeviceIds, product::kUsbGroupKey, product::kUsbGroupSection,
                         product::kConfigFileName) != 0 ||
      Save_DeviceIdGroup(state_.HidDeviceIds, product::kHidGroupKey, product::kHidGroupSection,
                         product::kConfigFileName) != 0) {
    return 1;
  }
  // The device probe acts on the devices of the USB group, whose filter is being replaced.
  state_.ProbeDeviceIds.OpenFromFile(state_.ConfigFilePath(), product::kUsbGroupSection,
                                     state_.DeviceIdDecipherer);
  return 0;
}

void InstallEngine::SeedProfileFolder() {
  state_.ProfileFolder =
      EnvironmentValue(L"APPDATA") + L"\\" + state_.Config.InstallFolderName + L"\\";

  // The profile copy keeps the user's language choice: it is seeded only when it is missing,
  // whatever else the folder holds.
  const std::wstring profileConfig = state_.ProfileFolder + product::kConfigFileName;
  if (GetFileAttributesW(profileConfig.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  CreateDirectoryPath(state_.ProfileFolder);
  for (const wchar_t* name : {product::kConfigFileName, L"DefaultProfile.ini"}) {
    const std::wstring target = state_.ProfileFolder + name;
    CopyFileOverwrite(state_.Config.SourceFolderFullPath + name, target);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

int InstallEngine::ReadInstallOptions() {
  const std::wstring config = state_.ConfigFilePath();
  InstallOptions& options = state_.Options;
  std::wstring plugin;
  options.PluginEnabled =
      ReadProfileString(config, L"Plugin", L"PluginFolderName", plugin) == 0 ? 1 : 0;
  options.DesktopShortcutEnable =
      ReadProfileInteger(config, L"Install", L"DesktopShortcutEnable", 0);
  options.InstallWindowsKB = ReadProfileInteger(config, L"Install", L"InstallWindowsKB", 1);
  options.ShowRebootScreen = ReadProfileInteger(config, L"Install", L"ShowRebootScreen", 0);
  options.MultiDisplaySetting = ReadProfileInteger(config, L"Install", L"MultiDisplaySetting", 0);
  return 0;
}

std::wstring InstallEngine::ReadDefaultLanguage() const {
  std::wstring name;
  ReadProfileString(state_.ProfileFolder + product::kConfigFileName, L"Language",
                    L"DefaultLanguage", name);
  return name;
}

void InstallEngine::SaveDefaultLanguage(const std::wstring& name) const {
  WriteProfileString(state_.ProfileFolder + product::kConfigFileName, L"Language",
                     L"DefaultLanguage", name);
}

bool InstallEngine::IsOfferedLanguage(const std::wstring& name) const {
  if (name.empty()) return false;
  const AudioConfig& config = state_.Config;
  const std::wstring file =
      LanguageFilePath(config.SourceFolderFullPath, config.LanguageFolderName, name);
  std::wstring display;
  return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES &&
         ReadProfileString(state_.ConfigFilePath(), L"MultiLanguageFolderMap", name, display) == 0;
}

}  // namespace install
