// Before the steps: the run prepared from the machine and the distribution (detect), ending with
// its plan, and the language chosen, with what the wizard writes when it is shown.
#include <windows.h>

#include <cwchar>
#include <string>
#include <utility>

#include "base/product_names.h"
#include "base/trace.h"
#include "config/language_text.h"
#include "config/profile.h"
#include "install/distribution/distribution.h"
#include "install/engine.h"
#include "install/steps/steps.h"
#include "system/paths.h"
#include "system/uninstall_entry.h"
#include "system/version_info.h"

namespace install {

namespace {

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

std::wstring ScreenSizeFolder(int screenWidth, int screenHeight) {
  const long long pixels = static_cast<long long>(screenWidth) * screenHeight;
  if (pixels > 2073600) return L"1920x1080\\";
  if (pixels > 1049088) return L"1366x768\\";
  if (pixels > 518400) return L"960x540\\";
  return std::wstring();
}

std::wstring InstallState::ConfigFilePath() const {
  return Config.SourceFolderFullPath + product::kConfigFileName;
}

const RunView& InstallEngine::Prepare(const std::wstring& programPath,
                                      const std::wstring& requestedLanguage) {
  state_.ProgramPath = programPath;
  state_.Integrity = ReadIntegrityRecord();
  IntegrityFindings integrity = CheckIntegrity(programPath, state_.Integrity);
  // A program without a version resource has no version to show; the text stays empty.
  static_cast<void>(GetFileVersionText(programPath, state_.SetupVersion));
  LoadAudioConfig(product::kConfigFileName, programPath, state_.Machine.ProgramFilesFolder,
                  state_.Config);
  const AudioConfig& config = state_.Config;

  INSTALL_MGR::_REG_UNINSTALL_INFO& info = state_.UninstallInfo;
  info.KeyPath = product::kUninstallKeyPath;
  info.DisplayName = config.UninstallDisplayName;
  info.UninstallerPath = config.InstallPath + config.UninstallFileName + L".exe";
  // A command line: quoted, so that a path with spaces names one program.
  info.UninstallString = L"\"" + info.UninstallerPath + L"\"";
  info.DisplayIcon = info.UninstallerPath;
  info.DisplayVersion = state_.SetupVersion;
  info.Publisher = config.Publisher;
  info.QuietUninstallString = info.UninstallString + L" /S";
  info.InstallLocation = config.InstallPath;
  if (!info.InstallLocation.empty() && info.InstallLocation.back() == L'\\') {
    info.InstallLocation.pop_back();
  }
  SYSTEMTIME today{};
  GetLocalTime(&today);
  wchar_t date[16] = {};
  wsprintfW(date, L"%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
  info.InstallDate = date;
  // "1.2.3.4": the first two numbers; a version that is not one leaves them 0.
  const wchar_t* version = info.DisplayVersion.c_str();
  wchar_t* end = nullptr;
  info.VersionMajor = wcstoul(version, &end, 10);
  info.VersionMinor = end != nullptr && *end == L'.' ? wcstoul(end + 1, nullptr, 10) : 0;
  info.URLInfoAbout = config.URLInfoAbout;
  info.HelpLink = config.HelpLink;

  state_.InstalledVersion = ReadUninstallVersion(info.KeyPath);
  state_.Version = DecideVersion(state_.InstalledVersion, state_.SetupVersion);
  Trace(L"##### Version %ls, installed %ls: %ls #####\n", state_.SetupVersion.c_str(),
        state_.InstalledVersion.empty() ? L"none" : state_.InstalledVersion.c_str(),
        VersionActionName(state_.Version));

  state_.ProfileFolder = EnvironmentValue(L"APPDATA") + L"\\" + config.InstallFolderName + L"\\";
  ReadInstallOptions();
  const bool configurationRead = CheckDistribution(state_);
  if (configurationRead) {
    FindLanguages(state_, requestedLanguage,
                  requestedLanguage.empty() ? RememberedLanguage() : requestedLanguage);
  }
  TakeIntegrityFindings(state_, std::move(integrity), configurationRead);
  for (const std::wstring& problem : state_.Problems) Trace(L"***** %ls *****\n", problem.c_str());
  if (state_.Problems.empty()) {
    state_.TextsError = LoadTexts(state_.Language);
    MakePlan();
  }
  return state_;
}

void InstallEngine::MakePlan() {
  // Once: the reason the update is not for this Windows is traced.
  state_.WindowsUpdateApplies =
      state_.Options.InstallWindowsKB == 1 && WindowsUpdateApplies(state_.Machine);
  state_.Plan = PlanSteps(state_);
}

void InstallEngine::ReadInstallOptions() {
  const ProfileFile& config = state_.Config.File;
  InstallOptions& options = state_.Options;
  std::wstring plugin;
  options.PluginEnabled = config.ReadString(L"Plugin", L"PluginFolderName", plugin) == 0 ? 1 : 0;
  options.DesktopShortcutEnable = config.ReadInteger(L"Install", L"DesktopShortcutEnable", 0);
  options.InstallWindowsKB = config.ReadInteger(L"Install", L"InstallWindowsKB", 1);
  options.ShowRebootScreen = config.ReadInteger(L"Install", L"ShowRebootScreen", 0);
  options.MultiDisplaySetting = config.ReadInteger(L"Install", L"MultiDisplaySetting", 0);
}

std::wstring InstallEngine::RememberedLanguage() const {
  // A profile folder without its copy is seeded from the distribution's configuration.
  const std::wstring profileConfig = state_.ProfileFolder + product::kConfigFileName;
  std::wstring name;
  if (PathExists(profileConfig)) {
    ReadProfileString(profileConfig, L"Language", L"DefaultLanguage", name);
  } else {
    state_.Config.File.ReadString(L"Language", L"DefaultLanguage", name);
  }
  return name;
}

std::wstring InstallEngine::LoadTexts(const std::wstring& language) {
  // The first page chooses the language Prepare read: its file is not read twice.
  if (language == textsLanguage_) return state_.TextsError;
  textsLanguage_ = language;
  const AudioConfig& config = state_.Config;
  const ProfileFile file(LanguageFilePath(config.SourceFolderFullPath, config.LanguageFolderName,
                                          state_.LanguageLevel + language));
  std::wstring firstError;
  for (size_t index = 0; index < kTextCount; ++index) {
    std::wstring error;
    if (!LoadLanguageText(file, static_cast<TextKey>(index), state_.Texts[index], error) &&
        firstError.empty()) {
      firstError = error;
    }
  }
  return firstError;
}

const RunView& InstallEngine::ChooseLanguage(const std::wstring& language) {
  if (!state_.Problems.empty()) return state_;
  const OfferedLanguage* offered = nullptr;
  for (const OfferedLanguage& candidate : state_.Languages) {
    if (candidate.Folder == language) offered = &candidate;
  }
  if (offered == nullptr) return state_;

  const bool first = !shown_;
  if (first) {
    shown_ = true;
    PublishDeviceIdGroups();
    SeedProfileFolder();
  }
  state_.TextsError = LoadTexts(offered->Folder);
  // A language whose texts cannot all be read is not chosen, unless the run has no other yet:
  // the language the run starts with is remembered whatever its texts, so that a remembered
  // language the distribution no longer offers gives way to the one used.
  if (state_.TextsError.empty() || first) {
    state_.Language = offered->Folder;
    if (!state_.Account.localSystem) {
      recorder_.RememberLanguage(state_.ProfileFolder + product::kConfigFileName, state_.Language);
    }
    // The manual the plan copies is the language's.
    state_.Plan = PlanSteps(state_);
  }
  if (first) SaveAudioDefaults(state_.Config, recorder_);
  return state_;
}

void InstallEngine::PublishDeviceIdGroups() {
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
}

void InstallEngine::SeedProfileFolder() {
  // The system profile is nobody's: each user's copy is made at their sign-in instead.
  if (state_.Account.localSystem) return;
  recorder_.SeedProfile(state_.ProfileFolder, state_.Config.SourceFolderFullPath,
                        product::kConfigFileName,
                        {product::kConfigFileName, product::kDefaultProfileFileName});
}

}  // namespace install
