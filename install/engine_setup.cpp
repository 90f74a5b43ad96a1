// What the engine learns before the steps: the environment and configuration of the run, the
// device-ID groups, the per-user profile folder and the install options.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "base/product_names.h"
#include "base/trace.h"
#include "config/ini_mgr.h"
#include "config/language_text.h"
#include "config/profile.h"
#include "install/engine.h"
#include "system/version_info.h"

namespace install {

namespace {

// One folder name: not empty, not "." or "..", no drive, wildcard or other character a folder
// name cannot have, and no trailing dot or space (which Windows drops, naming another folder).
bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  if (name.find_first_of(L":*?\"<>|") != std::wstring::npos) return false;
  for (wchar_t c : name) {
    if (c < 32) return false;
  }
  return name.back() != L'.' && name.back() != L' ';
}

// The install folder's name from the configuration must stay below Program Files (and the
// profile folder below APPDATA): one plain name, or several joined by backslashes.
bool IsPlainFolderName(const std::wstring& name) {
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of(L"\\/", start);
    if (!IsPlainName(name.substr(start, end == std::wstring::npos ? end : end - start))) {
      return false;
    }
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

std::wstring GroupProblem(int loaded, const std::wstring& section) {
  switch (loaded) {
    case 2: return L"the section [" + section + L"] is missing.";
    case 3: return L"the section [" + section + L"] is empty.";
    case 4: return L"an entry of [" + section + L"] has no hardware ID or no code.";
    case 5: return L"no entry of [" + section + L"] has a valid code for this setup.";
    default: return L"the file cannot be read.";
  }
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
  LoadAudioConfig(product::kConfigFileName, programPath, state_.Machine.ProgramFilesFolder,
                  state_.Config);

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

std::wstring InstallEngine::FindDistributionProblem() {
  const AudioConfig& config = state_.Config;
  const std::wstring configPath = state_.ConfigFilePath();
  WIN32_FILE_ATTRIBUTE_DATA file{};
  if (!GetFileAttributesExW(configPath.c_str(), GetFileExInfoStandard, &file)) {
    return configPath + L": the configuration file is missing.";
  }
  if (file.nFileSizeLow == 0 && file.nFileSizeHigh == 0) {
    return configPath + L": the configuration file is empty.";
  }
  REGINI_MGR::CIniMgr ini;
  if (ini.OpenFromFile(configPath) != REGINI_MGR::kIniOk || !ini.HasSection(L"Install")) {
    return configPath + L": not a configuration file (no [Install] section).";
  }
  if (!IsPlainFolderName(config.InstallFolderName)) {
    return configPath + L": InstallFolderName \"" + config.InstallFolderName +
           L"\" is not a plain folder name.";
  }
  const std::wstring iconPath = config.SourceFolderFullPath + config.InstallIconFileName;
  if (config.InstallIconFileName.empty() ||
      GetFileAttributesW(iconPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return iconPath + L": the icon file named by InstallIconFileName is missing.";
  }
  for (auto [group, section] : {std::pair{&state_.UsbDeviceIds, product::kUsbGroupSection},
                                std::pair{&state_.HidDeviceIds, product::kHidGroupSection}}) {
    const int loaded = group->OpenFromFile(configPath, section, state_.DeviceIdDecipherer);
    if (loaded != 0) return configPath + L": " + GroupProblem(loaded, section);
  }
  if (FirstOfferedLanguage().empty()) {
    return config.SourceFolderFullPath + config.LanguageFolderName +
           L": no language folder with a Language.ini that [MultiLanguageFolderMap] names.";
  }
  groupsLoaded_ = true;
  return std::wstring();
}

int InstallEngine::PublishDeviceIdGroups() {
  if (!groupsLoaded_) return 1;
  for (auto [group, key] : {std::pair{&state_.UsbDeviceIds, product::kUsbGroupKey},
                            std::pair{&state_.HidDeviceIds, product::kHidGroupKey}}) {
    const int published = recorder_.PublishGroup(key, group->PublishedValues());
    if (published != ERROR_SUCCESS) {
      Trace(L"***** Create Key SOFTWARE\\%ls FAIL! %d *****\n", key, published);
    }
  }
  // The device probe acts on the devices of the USB group, whose filter is being replaced.
  state_.ProbeDeviceIds.OpenFromFile(state_.ConfigFilePath(), product::kUsbGroupSection,
                                     state_.DeviceIdDecipherer);
  return 0;
}

void InstallEngine::SeedProfileFolder() {
  state_.ProfileFolder =
      EnvironmentValue(L"APPDATA") + L"\\" + state_.Config.InstallFolderName + L"\\";

  recorder_.SeedProfile(state_.ProfileFolder, state_.Config.SourceFolderFullPath,
                        product::kConfigFileName, {product::kConfigFileName, L"DefaultProfile.ini"});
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

void InstallEngine::SaveDefaultLanguage(const std::wstring& name) {
  recorder_.RememberLanguage(state_.ProfileFolder + product::kConfigFileName, name);
}

std::wstring InstallEngine::FirstOfferedLanguage() const {
  REGINI_MGR::CIniMgr ini;
  if (ini.OpenFromFile(state_.ConfigFilePath()) != REGINI_MGR::kIniOk) return std::wstring();
  std::vector<std::wstring> languages;
  ini.GetValueNames(L"MultiLanguageFolderMap", languages);
  for (const std::wstring& name : languages) {
    if (IsOfferedLanguage(name)) return name;
  }
  return std::wstring();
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
