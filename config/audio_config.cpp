#include "config/audio_config.h"

#include <windows.h>

#include "base/trace.h"
#include "config/profile.h"

void LoadAudioConfig(const std::wstring& configFileName, const std::wstring& programPath,
                     const std::wstring& programFilesFolder, AudioConfig& config) {
  const size_t slash = programPath.rfind(L'\\');
  const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  config.SourceAppFileName = programPath.substr(nameStart);
  config.SourceFolderFullPath = programPath.substr(0, nameStart);
  Trace(L"##### SourceAppFileName = %ls\n", config.SourceAppFileName.c_str());
  Trace(L"##### SourceFolderFullPath = %ls\n", config.SourceFolderFullPath.c_str());

  config.File = ProfileFile(config.SourceFolderFullPath + configFileName);
  const ProfileFile& file = config.File;
  struct Key {
    const wchar_t* section;
    const wchar_t* key;
    std::wstring AudioConfig::*field;
  };
  static const Key kKeys[] = {
      {L"Language", L"LanguageFolderName", &AudioConfig::LanguageFolderName},
      {L"Skin", L"SkinFolderName", &AudioConfig::SkinFolderName},
      {L"Install", L"InstallAppTitle", &AudioConfig::InstallAppTitle},
      {L"Install", L"InstallIconFileName", &AudioConfig::InstallIconFileName},
      {L"Install", L"InstallFolderName", &AudioConfig::InstallFolderName},
      {L"Install", L"ShortcutFolderName", &AudioConfig::ShortcutFolderName},
      {L"Install", L"ShortcutFolderNameUp", &AudioConfig::ShortcutFolderNameUp},
      {L"Install", L"AppShortcutName", &AudioConfig::AppShortcutName},
      {L"Uninstall", L"UninstallShortcutName", &AudioConfig::UninstallShortcutName},
      {L"Uninstall", L"Publisher", &AudioConfig::Publisher},
      {L"Uninstall", L"UninstallDisplayName", &AudioConfig::UninstallDisplayName},
      {L"Uninstall", L"URLInfoAbout", &AudioConfig::URLInfoAbout},
      {L"Uninstall", L"HelpLink", &AudioConfig::HelpLink},
      {L"Install", L"APPFileName", &AudioConfig::APPFileName},
      {L"Install", L"UserManualShortcutName", &AudioConfig::UserManualShortcutName},
      {L"Uninstall", L"UninstallFileName", &AudioConfig::UninstallFileName},
      {L"Install", L"EffectAPPFileName", &AudioConfig::EffectAPPFileName},
      {L"Plugin", L"PluginFolderName", &AudioConfig::PluginFolderName},
      {L"Install", L"SoundEffectAPPFileName", &AudioConfig::SoundEffectAPPFileName},
      {L"Install", L"InstallBackgroundFileName", &AudioConfig::InstallBackgroundFileName},
  };
  for (const Key& key : kKeys) file.ReadString(key.section, key.key, config.*key.field);
  config.BackgroundWidth = file.ReadInteger(L"Install", L"BackgroundWidth", 0);
  config.BackgroundHeight = file.ReadInteger(L"Install", L"BackgroundHeight", 0);

  // Without a Program Files folder the install path stays empty rather than pointing at the
  // root of the current drive.
  if (!programFilesFolder.empty()) {
    config.InstallPath = programFilesFolder + config.InstallFolderName + L'\\';
  }
}
